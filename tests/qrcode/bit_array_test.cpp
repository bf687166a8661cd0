/*
 * Checks a growable bit array against plain strings of '0' and '1'. The helpers append bits one at
 * a time with PushBit, read them back through BitAt and spell integers as text, so the bulk
 * operations can be compared with the single-bit path. The random tests seed their own generators
 * with fixed numbers, so a failure repeats. Position 0 is the first bit appended; bytes are packed
 * with the earliest position in the top bit, while BitWindow puts it in bit 0.
 */
#include "qrcode/bit_array.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qr {
namespace {

// The bits of an array as text, position 0 first.
std::string Bits(const TBitArray& array) {
  std::string text;
  for (int i = 0; i < array.BitCount(); ++i) text += array.BitAt(i) ? '1' : '0';
  return text;
}

// An array of the bits of `text` ('0' and '1'), appended one at a time.
TBitArray FromText(const std::string& text) {
  TBitArray array;
  // Only '1' appends a set bit; the empty text gives an empty array.
  for (char bit : text) array.PushBit(bit == '1');
  return array;
}

// The low n bits of value, most significant first, as text.
std::string BitsOf(std::uint32_t value, int n) {
  std::string text;
  // n may be 0, which gives the empty text, but not above 32, where the shift of a 32-bit value
  // would be undefined.
  for (int i = n - 1; i >= 0; --i) text += (value >> i) & 1u ? '1' : '0';
  return text;
}

std::string RandomBits(std::mt19937& random, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += random() % 2 ? '1' : '0';
  return text;
}

TEST(TBitArray, CountsBitsAndWholeBytes) {
  // A partly filled byte counts as a whole one: 9 bits take (9 + 7) / 8 = 2 bytes.
  const std::pair<int, int> bitsToBytes[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const auto& [bits, bytes] : bitsToBytes) {
    TBitArray array;
    for (int i = 0; i < bits; ++i) array.PushBit(i % 2 == 0);
    EXPECT_EQ(array.BitCount(), bits);
    EXPECT_EQ(array.ByteCount(), bytes) << bits << " bits";
  }
}

TEST(TBitArray, PushBitsAppendsTheLowBitsMostSignificantFirst) {
  TBitArray array;
  array.PushBits(6, 3);
  EXPECT_EQ(Bits(array), "110");
  // A width of zero must append nothing, even when each bit of the value is set.
  array.PushBits(0xFFFFFFFF, 0);
  EXPECT_EQ(array.BitCount(), 3);
  array.PushBits(0x80000001, 32);  // bit 31 first, bit 0 last
  EXPECT_EQ(Bits(array),
            "110"
            "10000000000000000000000000000001");
  array.PushBits(0xF0, 4);  // only the low four bits count
  // 3 + 0 + 32 bits came before, so the four new ones start at position 35.
  EXPECT_EQ(Bits(array).substr(35), "0000");
}

TEST(TBitArray, PushBitsLandsRightAtEveryOffsetInAWord) {
  // Groups of every width, starting at every bit of two words, against the
  // same bits appended one at a time.
  std::mt19937 random(1);
  // The offsets reach 64 so that groups start on, just before and across the word boundaries at 32
  // and 64.
  for (int offset = 0; offset <= 64; ++offset) {
    for (int n = 0; n <= 32; ++n) {
      const std::string prefix = RandomBits(random, offset);
      // The value keeps its random bits above the low n: BitsOf ignores them, and PushBits has to
      // mask them off or they would spoil neighbouring positions.
      const std::uint32_t value = static_cast<std::uint32_t>(random());
      TBitArray array = FromText(prefix);
      array.PushBits(value, n);
      array.PushBit(true);  // the next bit goes right after the group
      ASSERT_EQ(Bits(array), prefix + BitsOf(value, n) + "1") << "offset " << offset << ", n " << n;
    }
  }
}

TEST(TBitArray, PushArrayAppendsInOrderAtAnyOffsetAndOntoItself) {
  std::mt19937 random(2);
  // The lengths sit on and beside multiples of 32, where an append changes between whole-word
  // copies and shifted ones.
  for (int before : {0, 1, 7, 31, 32, 33, 63, 64, 95}) {
    for (int length : {0, 1, 5, 31, 32, 33, 64, 100}) {
      const std::string head = RandomBits(random, before), tail = RandomBits(random, length);
      TBitArray array = FromText(head);
      array.PushArray(FromText(tail));
      array.PushBit(true);
      ASSERT_EQ(Bits(array), head + tail + "1") << before << " then " << length;
    }
  }
  for (int length : {3, 32, 45}) {
    const std::string bits = RandomBits(random, length);
    TBitArray array = FromText(bits);
    // Source and target are one object, so the count and the storage being read change during the
    // append. A length of 32 continues on a word boundary, 3 and 45 inside a word.
    array.PushArray(array);
    EXPECT_EQ(Bits(array), bits + bits) << length;
  }
}

// The first five bits show each case: 00011 with 10101 gives 10110, where the last position is set
// in both and so clears.
TEST(TBitArray, XorIntoFlipsOnlyWhereTheOtherIsSet) {
  TBitArray format = FromText("000110000000000");
  format.XorInto(FromText("101010000010010"));
  EXPECT_EQ(Bits(format), "101100000010010");
  EXPECT_EQ(format.BitCount(), 15);
}

TEST(TBitArray, XorIntoNeedsStoragesOfEqualLength) {
  // 32 bits fill one word; the 33rd bit, at position 32, starts a second.
  const std::string mask = "101010000010010";
  // The format has 15 bits in one word. A mask of 15 + 17 = 32 bits also fills one word and
  // combines; 15 + 18 = 33 bits need two, and the format must stay as it was.
  const std::pair<int, bool> trailingZeros[] = {{0, true}, {17, true}, {18, false}, {25, false}};
  for (const auto& [zeros, combines] : trailingZeros) {
    TBitArray format = FromText("000110000000000");
    format.XorInto(FromText(mask + std::string(static_cast<std::size_t>(zeros), '0')));
    EXPECT_EQ(Bits(format), combines ? "101100000010010" : "000110000000000")
        << 15 + zeros << " bits";
  }
  // Room made by ReserveBits is storage too.
  TBitArray reserved = FromText("000110000000000");
  // The count stays 15 but the storage grows to two words, so the 15-bit mask is now refused and
  // the 33-bit one accepted.
  reserved.ReserveBits(33);
  reserved.XorInto(FromText(mask));
  EXPECT_EQ(Bits(reserved), "000110000000000");
  reserved.XorInto(FromText(mask + std::string(18, '0')));
  EXPECT_EQ(Bits(reserved), "101100000010010");
}

TEST(TBitArray, CopyToBytesPacksMostSignificantFirstAndReadsZerosPastCount) {
  TBitArray array;
  array.PushBits(6, 3);
  array.PushBit(true);
  // The filler 0xAA differs from any expected result here, so a byte written by mistake shows.
  std::uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  array.CopyToBytes(0, bytes, 0, 1);
  EXPECT_EQ(bytes[0], 208);   // 1101 and four bits past Count
  EXPECT_EQ(bytes[1], 0xAA);  // only what was asked

  TBitArray codewords;
  for (std::uint32_t value : {0x40u, 0x3Eu, 0xFBu, 0xBBu}) codewords.PushBits(value, 8);
  // Source bit 8 skips the first codeword, and target index 1 leaves bytes[0] with its earlier
  // 208.
  codewords.CopyToBytes(8, bytes, 1, 3);
  EXPECT_EQ(bytes[0], 208);
  EXPECT_EQ(bytes[1], 0x3E);
  EXPECT_EQ(bytes[2], 0xFB);
  EXPECT_EQ(bytes[3], 0xBB);
  // Bits 28 to 31 are the low half of 0xBB, 1011, followed by four zeros. The second byte starts
  // at position 36, beyond the 32 bits held.
  codewords.CopyToBytes(28, bytes, 0, 2);  // a nibble past Count, then past the storage
  EXPECT_EQ(bytes[0], 0xB0);
  EXPECT_EQ(bytes[1], 0x00);
}

TEST(TBitArray, CopyToBytesFromEveryBitOffset) {
  std::mt19937 random(3);
  const std::string bits = RandomBits(random, 150);
  const TBitArray array = FromText(bits);
  for (int offset = 0; offset < 150; ++offset) {
    // Rounds up so the last partial byte is read too: from offset 0, 157 / 8 = 19 bytes, the last
    // with 6 real bits.
    const int count = (150 - offset + 7) / 8;
    // The extra byte in front must keep its 0x5A, which shows that the target index is respected.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) + 1, 0x5A);
    array.CopyToBytes(offset, bytes.data(), 1, count);
    EXPECT_EQ(bytes[0], 0x5A);
    for (int k = 0; k < count; ++k) {
      // The start stays below 150 because count is rounded up, so substr cannot throw. It returns
      // fewer than 8 characters at the end, and the resize fills in the zeros expected past the
      // count.
      std::string expected = bits.substr(static_cast<std::size_t>(offset + 8 * k), 8);
      expected.resize(8, '0');
      ASSERT_EQ(BitsOf(bytes[static_cast<std::size_t>(k) + 1], 8), expected)
          << offset << ", byte " << k;
    }
  }
}

TEST(TBitArray, BitWindowReadsSixtyFourBitsFromAnyPositionAndNothingPastCount) {
  std::mt19937 random(4);
  for (int length : {0, 1, 31, 64, 65, 150}) {
    const std::string bits = RandomBits(random, length);
    TBitArray array = FromText(bits);
    array.ReserveBits(length + 100);  // room that holds no bits
    // The last windows start 70 positions past the count and end at length + 133, beyond the room
    // asked for, so they must read as zero without relying on storage.
    for (int position = 0; position <= length + 70; ++position) {
      const std::uint64_t window = array.BitWindow(position);
      for (int i = 0; i < 64; ++i) {
        // The length test comes first so that the string is not indexed past its end.
        const bool expected =
            position + i < length && bits[static_cast<std::size_t>(position + i)] == '1';
        ASSERT_EQ((window >> i) & 1, expected ? 1u : 0u)
            << length << " bits, window at " << position << ", bit " << i;
      }
    }
  }
}

TEST(TBitArray, CopiesAndMovesCarryTheBitsOfShortAndLongArrays) {
  std::mt19937 random(5);
  for (int length : {0, 5, 64, 65, 300}) {
    const std::string bits = RandomBits(random, length);
    const TBitArray original = FromText(bits);
    TBitArray copy = original;
    copy.PushBit(true);  // the copy has its own words
    EXPECT_EQ(Bits(original), bits);
    EXPECT_EQ(Bits(copy), bits + "1");
    copy = original;
    EXPECT_EQ(Bits(copy), bits);

    TBitArray moved = std::move(copy);
    EXPECT_EQ(Bits(moved), bits);
    // The standard promises only a valid state after a move; this array promises more, a count of
    // 0 and no old bits, so the push starts at position 0.
    copy.PushBits(0x5, 3);  // what is left behaves as a new array
    EXPECT_EQ(Bits(copy), "101");
    // The target already holds 100 ones, so any bit left over from before the assignment would
    // show after the shorter lengths.
    TBitArray assigned = FromText(std::string(100, '1'));
    assigned = std::move(moved);
    assigned.PushBit(false);
    EXPECT_EQ(Bits(assigned), bits + "0") << length;
  }
}

TEST(TBitArray, ReserveBitsKeepsTheBitsAndLeavesTheRoomZero) {
  TBitArray array;
  array.PushBits(0xDEADBEEF, 32);
  array.ReserveBits(100);
  EXPECT_EQ(array.BitCount(), 32);
  EXPECT_EQ(Bits(array), BitsOf(0xDEADBEEF, 32));
  std::uint8_t bytes[3] = {0xFF, 0xFF, 0xFF};
  // Reading past the count is allowed and gives zeros.
  array.CopyToBytes(32, bytes, 0, 3);  // reserved, never written
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
  array.ReserveBits(10);  // smaller: nothing changes
  // The push continues at position 32, the count, and not behind the reserved room.
  array.PushBits(0x5, 3);
  EXPECT_EQ(Bits(array), BitsOf(0xDEADBEEF, 32) + "101");
}

}  // namespace
}  // namespace qr
