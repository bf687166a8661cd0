// TBitArray: an append-only sequence of bits. Bit i lives in word i / 32 at
// the bit of value 1 << (i % 32): the first bit appended is the least
// significant bit of word 0. Bits at or above Count are always 0.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace qr {

namespace bit_order {

// Each byte with its bit order reversed. Bits are appended and packed most
// significant first but stored least significant first, so whole groups of
// bits cross between the two orders through this table.
inline constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (int byte = 0; byte < 256; ++byte) {
    int mirror = 0;
    for (int bit = 0; bit < 8; ++bit) mirror |= ((byte >> bit) & 1) << (7 - bit);
    reversed[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(mirror);
  }
  return reversed;
}();

// The low n bits of value (n from 1 to 32) in reverse order.
constexpr std::uint32_t ReversedLow(std::uint32_t value, int n) {
  if (n <= 8) return kReversedBytes[value & 0xFF] >> (8 - n);
  const std::uint32_t reversed =
      static_cast<std::uint32_t>(kReversedBytes[value & 0xFF]) << 24 |
      static_cast<std::uint32_t>(kReversedBytes[(value >> 8) & 0xFF]) << 16 |
      static_cast<std::uint32_t>(kReversedBytes[(value >> 16) & 0xFF]) << 8 |
      kReversedBytes[value >> 24];
  return reversed >> (32 - n);
}
static_assert(ReversedLow(0x12345678u, 32) == 0x1E6A2C48u && ReversedLow(0x6u, 3) == 0x3u &&
              ReversedLow(0xF1u, 4) == 0x8u && ReversedLow(0x80000001u, 32) == 0x80000001u);

}  // namespace bit_order

class TBitArray {
 public:
  TBitArray() = default;
  TBitArray(const TBitArray&) = default;
  TBitArray& operator=(const TBitArray&) = default;
  // The array moved from is left new: no bits, one word.
  TBitArray(TBitArray&& other) noexcept
      : Words(std::move(other.Words)), Count(std::exchange(other.Count, 0)) {}
  TBitArray& operator=(TBitArray&& other) noexcept {
    Words = std::move(other.Words);
    Count = std::exchange(other.Count, 0);
    return *this;
  }

  std::int32_t BitCount() const { return Count; }
  // Whole bytes, rounded up.
  std::int32_t ByteCount() const { return (Count + 7) / 8; }
  // i from 0 to BitCount() - 1.
  bool BitAt(std::int32_t i) const {
    assert(i >= 0 && i < Count);
    return (Words[static_cast<std::size_t>(i) / 32] >> (i % 32)) & 1u;
  }

  // The 64 bits from `position` (0 or more) on, the bit at position + i as
  // bit i of the result; positions at or above Count read 0.
  std::uint64_t BitWindow(std::int32_t position) const;

  void PushBit(bool bit);
  // The low n bits of value (n from 0 to 32), the most significant first.
  void PushBits(std::uint32_t value, int n) {
    assert(n >= 0 && n <= 32);
    if (n == 0) return;
    ReserveBits(Count + n);
    // The n bits in storage order, placed at Count; they may reach into the
    // next word, which ReserveBits has made.
    const std::uint64_t chunk = static_cast<std::uint64_t>(bit_order::ReversedLow(value, n))
                                << (Count % 32);
    const std::size_t word = static_cast<std::size_t>(Count) / 32;
    Words[word] |= static_cast<std::uint32_t>(chunk);
    if ((chunk >> 32) != 0) Words[word + 1] |= static_cast<std::uint32_t>(chunk >> 32);
    Count += n;
  }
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
  void ReserveBits(std::int32_t n) {
    if (n > 32 * static_cast<std::int64_t>(Words.size())) Grow(n);
  }

 private:
  // A growable array of words, one word 0 to begin with, that keeps up to
  // two words in place: most arrays of a symbol are that short (the format
  // and version information, the mode indicator) and need no allocation.
  class TWordStore {
   public:
    TWordStore() = default;
    TWordStore(const TWordStore& other) { *this = other; }
    TWordStore(TWordStore&& other) noexcept { *this = std::move(other); }
    TWordStore& operator=(const TWordStore& other);
    TWordStore& operator=(TWordStore&& other) noexcept;
    ~TWordStore() = default;

    std::size_t size() const { return size_; }
    std::uint32_t* data() { return heap_ ? heap_.get() : inline_.data(); }
    const std::uint32_t* data() const { return heap_ ? heap_.get() : inline_.data(); }
    std::uint32_t& operator[](std::size_t i) {
      assert(i < size_);
      return data()[i];
    }
    std::uint32_t operator[](std::size_t i) const {
      assert(i < size_);
      return data()[i];
    }
    // Grows to n words, the new ones 0; never shrinks.
    void resize(std::size_t n);

   private:
    static constexpr std::size_t kInPlace = 2;
    std::unique_ptr<std::uint32_t[]> heap_;  // once the words outgrow inline_
    std::array<std::uint32_t, kInPlace> inline_{};
    std::size_t size_ = 1;
    std::size_t capacity_ = kInPlace;
  };

  void Grow(std::int32_t n);

  TWordStore Words;
  std::int32_t Count = 0;
};

}  // namespace qr
