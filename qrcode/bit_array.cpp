#include "qrcode/bit_array.h"

#include <algorithm>
#include <cstddef>

namespace qr {

using bit_order::kReversedBytes;

TBitArray::TWordStore& TBitArray::TWordStore::operator=(const TWordStore& other) {
  if (this == &other) return *this;
  size_ = 1;
  resize(other.size_);
  std::copy(other.data(), other.data() + other.size_, data());
  return *this;
}

TBitArray::TWordStore& TBitArray::TWordStore::operator=(TWordStore&& other) noexcept {
  if (this == &other) return *this;
  heap_ = std::move(other.heap_);
  inline_ = other.inline_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  // What is left is a new store: one word, 0, in place.
  other.inline_ = {};
  other.size_ = 1;
  other.capacity_ = kInPlace;
  return *this;
}

void TBitArray::TWordStore::resize(std::size_t n) {
  if (n <= size_) return;
  if (n > capacity_) {
    const std::size_t capacity = std::max(n, 2 * capacity_);
    auto words = std::make_unique<std::uint32_t[]>(capacity);
    std::copy(data(), data() + size_, words.get());
    heap_ = std::move(words);
    capacity_ = capacity;
  }
  std::fill(data() + size_, data() + n, 0);
  size_ = n;
}

void TBitArray::Grow(std::int32_t n) {
  Words.resize(static_cast<std::size_t>((static_cast<std::int64_t>(n) + 31) / 32));
}

std::uint64_t TBitArray::BitWindow(std::int32_t position) const {
  assert(position >= 0);
  if (position >= Count) return 0;
  const auto first = static_cast<std::size_t>(position) / 32;
  std::uint64_t window = 0;
  // Up to three words hold the 64 bits; none past the storage.
  for (std::size_t i = 0; i < 3 && first + i < Words.size(); ++i) {
    const std::uint64_t word = Words[first + i];
    const int at = 32 * static_cast<int>(i) - position % 32;
    window |= at >= 0 ? (at < 64 ? word << at : 0) : word >> -at;
  }
  const std::int32_t valid = Count - position;
  return valid >= 64 ? window : window & ((std::uint64_t{1} << valid) - 1);
}

void TBitArray::PushBit(bool bit) {
  ReserveBits(Count + 1);
  if (bit) Words[static_cast<std::size_t>(Count) / 32] |= 1u << (Count % 32);
  ++Count;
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

void TBitArray::CopyToBytes(std::int32_t bitOffset, std::uint8_t* bytes, std::int32_t offset,
                            std::int32_t numBytes) const {
  assert(bitOffset >= 0 && offset >= 0 && numBytes >= 0);
  // Held apart from the vector: a store into `bytes` might otherwise be
  // taken to change it.
  const std::uint32_t* const words = Words.data();
  const std::size_t wordCount = Words.size();
  for (std::int32_t k = 0; k < numBytes; ++k) {
    const std::int64_t position = bitOffset + 8 * static_cast<std::int64_t>(k);
    const auto word = static_cast<std::size_t>(position / 32);
    const std::uint64_t low = word < wordCount ? words[word] : 0;
    const std::uint64_t high = word + 1 < wordCount ? words[word + 1] : 0;
    // The 8 stored bits from `position` on, the first as bit 0; 0 past the storage.
    const auto stored = static_cast<std::size_t>(((high << 32 | low) >> (position % 32)) & 0xFF);
    bytes[offset + k] = kReversedBytes[stored];
  }
}

}  // namespace qr
