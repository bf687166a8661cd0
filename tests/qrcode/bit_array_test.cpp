#include "qrcode/bit_array.h"

#include <gtest/gtest.h>

namespace qr {
namespace {

TEST(TBitArray, CountsBitsAndWholeBytes) {
  const std::pair<int, int> bitsToBytes[] = {{0, 0}, {1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  for (const auto& [bits, bytes] : bitsToBytes) {
    TBitArray array;
    for (int i = 0; i < bits; ++i) array.PushBit(i % 2 == 0);
    EXPECT_EQ(array.BitCount(), bits);
    EXPECT_EQ(array.ByteCount(), bytes) << bits << " bits";
  }
}

TEST(TBitArray, BitsFillWordsFromTheLeastSignificantBit) {
  TBitArray array;
  EXPECT_EQ(array.Storage().size(), 1u);
  array.PushBit(true);
  for (int i = 1; i < 32; ++i) array.PushBit(i == 31);
  EXPECT_EQ(array.Storage()[0], 0x80000001u);
  EXPECT_EQ(array.Storage().size(), 1u);
  array.PushBit(true);  // position 32: word 1, least significant bit
  ASSERT_EQ(array.Storage().size(), 2u);
  EXPECT_EQ(array.Storage()[1], 1u);
  EXPECT_TRUE(array.BitAt(32));
  EXPECT_FALSE(array.BitAt(30));
}

TEST(TBitArray, PushBitsAppendsTheLowBitsMostSignificantFirst) {
  TBitArray array;
  array.PushBits(6, 3);
  EXPECT_EQ(array.BitCount(), 3);
  EXPECT_TRUE(array.BitAt(0));
  EXPECT_TRUE(array.BitAt(1));
  EXPECT_FALSE(array.BitAt(2));
  array.PushBits(0xFFFFFFFF, 0);
  EXPECT_EQ(array.BitCount(), 3);
  array.PushBits(0x80000001, 32);
  EXPECT_EQ(array.BitCount(), 35);
  EXPECT_TRUE(array.BitAt(3));    // bit 31 first
  EXPECT_FALSE(array.BitAt(4));
  EXPECT_TRUE(array.BitAt(34));   // bit 0 last
  EXPECT_EQ(array.Storage().size(), 2u);
}

TEST(TBitArray, PushArrayAppendsInOrderEvenOntoItself) {
  TBitArray a, b;
  a.PushBits(0b101, 3);
  b.PushBits(0b0011, 4);
  a.PushArray(b);
  EXPECT_EQ(a.BitCount(), 7);
  std::uint8_t byte = 0;
  a.CopyToBytes(0, &byte, 0, 1);
  EXPECT_EQ(byte, 0b10100110);
  a.PushArray(a);
  EXPECT_EQ(a.BitCount(), 14);
  EXPECT_TRUE(a.BitAt(7));
  EXPECT_TRUE(a.BitAt(13) == a.BitAt(6));
}

TEST(TBitArray, XorIntoFlipsOnlyWhereTheOtherIsSetAndNeedsEqualStorage) {
  TBitArray format, mask;
  format.PushBits(0b000110000000000, 15);
  mask.PushBits(0b101010000010010, 15);
  format.XorInto(mask);
  EXPECT_EQ(format.BitCount(), 15);
  TBitArray expected;
  expected.PushBits(0b101100000010010, 15);
  EXPECT_EQ(format.Storage(), expected.Storage());

  TBitArray longer;
  longer.PushBits(0xFFFFFFFF, 32);
  longer.PushBits(0xFF, 8);  // 40 bits, two words
  const TBitArray before = format;
  format.XorInto(longer);
  EXPECT_EQ(format.Storage(), before.Storage());
}

TEST(TBitArray, CopyToBytesPacksMostSignificantFirstAndReadsZerosPastCount) {
  TBitArray array;
  array.PushBits(6, 3);
  array.PushBit(true);
  EXPECT_EQ(array.Storage()[0], 11u);
  std::uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  array.CopyToBytes(0, bytes, 0, 1);
  EXPECT_EQ(bytes[0], 208);
  EXPECT_EQ(bytes[1], 0xAA);  // only what was asked

  TBitArray codewords;
  for (std::uint32_t value : {0x40u, 0x3Eu, 0xFBu, 0xBBu}) codewords.PushBits(value, 8);
  codewords.CopyToBytes(8, bytes, 1, 3);
  EXPECT_EQ(bytes[0], 208);
  EXPECT_EQ(bytes[1], 0x3E);
  EXPECT_EQ(bytes[2], 0xFB);
  EXPECT_EQ(bytes[3], 0xBB);
  codewords.CopyToBytes(28, bytes, 0, 2);  // a nibble past Count, then past the storage
  EXPECT_EQ(bytes[0], 0xB0);
  EXPECT_EQ(bytes[1], 0x00);
}

TEST(TBitArray, ReserveBitsGrowsOnlyAndKeepsTheBits) {
  TBitArray array;
  array.PushBits(0xDEADBEEF, 32);
  array.ReserveBits(100);
  EXPECT_EQ(array.Storage().size(), 4u);
  EXPECT_EQ(array.Storage()[0], 0xF77DB57Bu);  // 0xDEADBEEF appended bit 31 first
  array.ReserveBits(10);
  EXPECT_EQ(array.Storage().size(), 4u);
  EXPECT_EQ(array.BitCount(), 32);
}

}  // namespace
}  // namespace qr
