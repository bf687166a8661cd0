// TBitArray: an append-only sequence of bits. Bit i lives in word i / 32 at
// the bit of value 1 << (i % 32): the first bit appended is the least
// significant bit of word 0. Bits at or above Count are always 0.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

namespace qr {

class TBitArray {
 public:
  TBitArray() : Words(1, 0) {}

  std::int32_t BitCount() const { return Count; }
  // Whole bytes, rounded up.
  std::int32_t ByteCount() const { return (Count + 7) / 8; }
  // i from 0 to BitCount() - 1.
  bool BitAt(std::int32_t i) const {
    assert(i >= 0 && i < Count);
    return (Words[static_cast<std::size_t>(i) / 32] >> (i % 32)) & 1u;
  }

  void PushBit(bool bit);
  // The low n bits of value (n from 0 to 32), the most significant first.
  void PushBits(std::uint32_t value, int n);
  void PushArray(const TBitArray& other);
  // Word by word over the whole storage; nothing happens when the two
  // arrays have storages of different lengths.
  void XorInto(const TBitArray& other);
  // Packs the bits from bitOffset into numBytes bytes at bytes[offset],
  // the first bit of each byte its most significant. Bits beyond the
  // storage read 0, like the bits at or above Count inside it.
  void CopyToBytes(std::int32_t bitOffset, std::uint8_t* bytes, std::int32_t offset,
                   std::int32_t numBytes) const;
  // Makes room for n bits; the storage never shrinks.
  void ReserveBits(std::int32_t n);

 private:
  // The 8 stored bits from `position` on, the first as bit 0; 0 past the storage.
  std::uint32_t StoredByteAt(std::int64_t position) const;

  std::vector<std::uint32_t> Words;
  std::int32_t Count = 0;
};

}  // namespace qr
