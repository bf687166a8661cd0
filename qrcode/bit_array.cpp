#include "qrcode/bit_array.h"

#include <cassert>
#include <cstddef>

namespace qr {

void TBitArray::ReserveBits(std::int32_t n) {
  if (n > 32 * static_cast<std::int64_t>(Words.size())) {
    Words.resize(static_cast<std::size_t>((static_cast<std::int64_t>(n) + 31) / 32), 0);
  }
}

void TBitArray::PushBit(bool bit) {
  ReserveBits(Count + 1);
  if (bit) Words[Count / 32] |= 1u << (Count % 32);
  ++Count;
}

void TBitArray::PushBits(std::uint32_t value, int n) {
  assert(n >= 0 && n <= 32);
  ReserveBits(Count + n);
  // Room is made once; the bits then go straight into their words.
  for (int i = n - 1; i >= 0; --i, ++Count) {
    Words[static_cast<std::size_t>(Count / 32)] |= ((value >> i) & 1u) << (Count % 32);
  }
}

void TBitArray::PushArray(const TBitArray& other) {
  ReserveBits(Count + other.Count);
  const std::int32_t otherCount = other.Count;  // `other` may be this array
  for (std::int32_t i = 0; i < otherCount; ++i) PushBit(other.BitAt(i));
}

void TBitArray::XorInto(const TBitArray& other) {
  if (Words.size() != other.Words.size()) return;
  for (std::size_t i = 0; i < Words.size(); ++i) Words[i] ^= other.Words[i];
}

void TBitArray::CopyToBytes(std::int32_t bitOffset, std::uint8_t* bytes, std::int32_t offset,
                            std::int32_t numBytes) const {
  const auto storedBits = 32 * static_cast<std::int64_t>(Words.size());
  for (std::int32_t k = 0; k < numBytes; ++k) {
    std::uint8_t byte = 0;
    for (int b = 0; b < 8; ++b) {
      const std::int64_t position = bitOffset + 8 * static_cast<std::int64_t>(k) + b;
      const bool bit = position < storedBits &&
                       ((Words[static_cast<std::size_t>(position / 32)] >> (position % 32)) & 1u);
      byte = static_cast<std::uint8_t>(byte << 1 | (bit ? 1 : 0));
    }
    bytes[offset + k] = byte;
  }
}

}  // namespace qr
