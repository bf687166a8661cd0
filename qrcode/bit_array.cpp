#include "qrcode/bit_array.h"

#include <array>
#include <cstddef>

namespace qr {

namespace {

// Each byte with its bit order reversed. Bits are appended and packed most
// significant first but stored least significant first, so whole groups of
// bits cross between the two orders through this table.
constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> reversed{};
  for (int byte = 0; byte < 256; ++byte) {
    int mirror = 0;
    for (int bit = 0; bit < 8; ++bit) mirror |= ((byte >> bit) & 1) << (7 - bit);
    reversed[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(mirror);
  }
  return reversed;
}();

constexpr std::uint32_t Reversed(std::uint32_t value) {
  return static_cast<std::uint32_t>(kReversedBytes[value & 0xFF]) << 24 |
         static_cast<std::uint32_t>(kReversedBytes[(value >> 8) & 0xFF]) << 16 |
         static_cast<std::uint32_t>(kReversedBytes[(value >> 16) & 0xFF]) << 8 |
         kReversedBytes[value >> 24];
}
static_assert(Reversed(0x00000001u) == 0x80000000u && Reversed(0x12345678u) == 0x1E6A2C48u);

}  // namespace

void TBitArray::ReserveBits(std::int32_t n) {
  if (n > 32 * static_cast<std::int64_t>(Words.size())) {
    Words.resize(static_cast<std::size_t>((static_cast<std::int64_t>(n) + 31) / 32), 0);
  }
}

void TBitArray::PushBit(bool bit) {
  ReserveBits(Count + 1);
  if (bit) Words[static_cast<std::size_t>(Count) / 32] |= 1u << (Count % 32);
  ++Count;
}

void TBitArray::PushBits(std::uint32_t value, int n) {
  assert(n >= 0 && n <= 32);
  if (n == 0) return;
  ReserveBits(Count + n);
  const std::uint32_t low = n == 32 ? value : value & ((1u << n) - 1);
  // The n bits in storage order, placed at Count; they may reach into the
  // next word, which ReserveBits has made.
  const std::uint64_t chunk = static_cast<std::uint64_t>(Reversed(low) >> (32 - n)) << (Count % 32);
  const std::size_t word = static_cast<std::size_t>(Count) / 32;
  Words[word] |= static_cast<std::uint32_t>(chunk);
  if ((chunk >> 32) != 0) Words[word + 1] |= static_cast<std::uint32_t>(chunk >> 32);
  Count += n;
}

void TBitArray::PushArray(const TBitArray& other) {
  if (&other == this) {
    // The words read would be the words being written.
    const TBitArray copy(other);
    PushArray(copy);
    return;
  }
  ReserveBits(Count + other.Count);
  const std::size_t first = static_cast<std::size_t>(Count) / 32;
  const int shift = Count % 32;
  const std::size_t words = (static_cast<std::size_t>(other.Count) + 31) / 32;
  // Whole words at a time: the other array's bits at or above its Count
  // are 0, so nothing past the new Count is set.
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint64_t chunk = static_cast<std::uint64_t>(other.Words[i]) << shift;
    Words[first + i] |= static_cast<std::uint32_t>(chunk);
    if ((chunk >> 32) != 0) Words[first + i + 1] |= static_cast<std::uint32_t>(chunk >> 32);
  }
  Count += other.Count;
}

void TBitArray::XorInto(const TBitArray& other) {
  if (Words.size() != other.Words.size()) return;
  for (std::size_t i = 0; i < Words.size(); ++i) Words[i] ^= other.Words[i];
}

std::uint32_t TBitArray::StoredByteAt(std::int64_t position) const {
  const auto word = static_cast<std::size_t>(position / 32);
  const std::uint64_t low = word < Words.size() ? Words[word] : 0;
  const std::uint64_t high = word + 1 < Words.size() ? Words[word + 1] : 0;
  return static_cast<std::uint32_t>(((high << 32 | low) >> (position % 32)) & 0xFF);
}

void TBitArray::CopyToBytes(std::int32_t bitOffset, std::uint8_t* bytes, std::int32_t offset,
                            std::int32_t numBytes) const {
  assert(bitOffset >= 0 && offset >= 0 && numBytes >= 0);
  for (std::int32_t k = 0; k < numBytes; ++k) {
    const std::int64_t position = bitOffset + 8 * static_cast<std::int64_t>(k);
    bytes[offset + k] = kReversedBytes[StoredByteAt(position)];
  }
}

}  // namespace qr
