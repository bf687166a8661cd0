/*
 * Checks how TMatrixUtil lays out a symbol, from single words and bit operations, through the
 * geometry of the function patterns and the encoding region, to whole symbols compared with a
 * reference layout. Cells are addressed as column, row and hold 1 for dark, 0 for light and -1
 * while unset. The separate placing steps need a matrix that MarkAllUnset has prepared, while
 * LayOutSymbol takes one in whatever state it is. A builder reports trouble through its Failed
 * member and does not throw here, so the tests use a new builder for each layout whose verdict
 * they read.
 */
#include "qrcode/matrix_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/qrcode/reference_mask_choice.h"

namespace qr {
namespace {

const TErrorCorrectionLevel kL(TErrorCorrectionLevel::kL), kM(TErrorCorrectionLevel::kM),
    kQ(TErrorCorrectionLevel::kQ), kH(TErrorCorrectionLevel::kH);

// Writes the bits in index order, so the first one is the leftmost character, the most significant
// bit of a format or version word.
std::string Bits(const TBitArray& bits) {
  std::string text;
  for (int i = 0; i < bits.BitCount(); ++i) text += bits.BitAt(i) ? '1' : '0';
  return text;
}

TEST(TMatrixUtil, FormatWordsAreTheStandardsForAllLevelsAndMasks) {
  // ISO/IEC 18004 Annex C, table C.1: the masked format information.
  const char* words[4][8] = {
      {"111011111000100", "111001011110011", "111110110101010", "111100010011101",
       "110011000101111", "110001100011000", "110110001000001", "110100101110110"},  // L
      {"101010000010010", "101000100100101", "101111001111100", "101101101001011",
       "100010111111001", "100000011001110", "100111110010111", "100101010100000"},  // M
      {"011010101011111", "011000001101000", "011111100110001", "011101000000110",
       "010010010110100", "010000110000011", "010111011011010", "010101111101101"},  // Q
      {"001011010001001", "001001110111110", "001110011100111", "001100111010000",
       "000011101100010", "000001001010101", "000110100001100", "000100000111011"},  // H
  };
  const TErrorCorrectionLevel* levels[] = {&kL, &kM, &kQ, &kH};
  for (int l = 0; l < 4; ++l) {
    for (int mask = 0; mask < 8; ++mask) {
      TMatrixUtil builder;
      TBitArray bits;
      builder.FormatInfoBits(*levels[l], mask, bits);
      EXPECT_EQ(Bits(bits), words[l][mask]) << "level " << l << " mask " << mask;
      EXPECT_FALSE(builder.Failed);
    }
  }
}

TEST(TMatrixUtil, VersionWordsAreTheStandardsForVersions7To40) {
  // ISO/IEC 18004 Annex D, table D.1.
  const std::uint32_t words[34] = {0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847,
                                   0x0E60D, 0x0F928, 0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6,
                                   0x15683, 0x168C9, 0x177EC, 0x18EC4, 0x191E1, 0x1AFAB, 0x1B08E,
                                   0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0, 0x228BA,
                                   0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69};
  for (int version = 7; version <= 40; ++version) {
    TMatrixUtil builder;
    TBitArray bits;
    builder.VersionInfoBits(version, bits);
    TBitArray expected;
    // Pushed as 18 bits so that leading zeros are compared too: 0x07C94 has 15 significant bits
    // and needs three zeros in front. The table starts at version 7, hence the offset.
    expected.PushBits(words[version - 7], 18);
    EXPECT_EQ(Bits(bits), Bits(expected)) << "version " << version;
  }
}

TEST(TMatrixUtil, SmallOperations) {
  EXPECT_EQ(TMatrixUtil::SignificantBits(0), 0);
  EXPECT_EQ(TMatrixUtil::SignificantBits(1), 1);
  // 1335 is 0x537, the format generator used below; it lies between 1024 and 2047, so it takes 11
  // bits.
  EXPECT_EQ(TMatrixUtil::SignificantBits(1335), 11);
  EXPECT_EQ(TMatrixUtil::SignificantBits(0x80000000u), 32);
  EXPECT_EQ(TMatrixUtil::BchRemainder(0, 0x537), 0u);  // level M, mask 0
  // Version 7 shifted up by 12 bits with this remainder behind it is 0x7C94, the first word of the
  // version table.
  EXPECT_EQ(TMatrixUtil::BchRemainder(7, 0x1F25), 0xC94u);
  EXPECT_TRUE(TMatrixUtil::IsUnset(-1));
  EXPECT_FALSE(TMatrixUtil::IsUnset(0));
}

// The alignment centres by the rule they follow: the first at 6, the last
// at 4 * version + 10, the rest evenly spaced (an even step) from the last.
std::vector<int> AlignmentPositions(int version) {
  if (version == 1) return {};
  // Version 7 has 7 / 7 + 2 = 3 positions. Its step is 35 / 4 * 2 = 16, the division rounding down
  // first, which gives 6, 22 and 38.
  const int count = version / 7 + 2;
  // Version 32 is the exception: the formula would give 141 / 10 * 2 = 28, but its centres are 26
  // apart.
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> positions = {6};
  for (int i = count - 2, at = version * 4 + 10; i >= 0; --i, at -= step) {
    // The positions are found from the last one backwards, so inserting each just behind the
    // leading 6 keeps the list ascending.
    positions.insert(positions.begin() + 1, at);
  }
  return positions;
}

TEST(TMatrixUtil, AlignmentCentresFollowTheirRule) {
  for (int version = 1; version <= 40; ++version) {
    const std::int32_t* centres = AlignmentCentres(version);
    std::vector<int> table;
    // A negative entry ends a shorter row. The index is tested first, so a row with all seven
    // entries in use is not read past its end.
    for (int i = 0; i < 7 && centres[i] >= 0; ++i) table.push_back(centres[i]);
    EXPECT_EQ(table, AlignmentPositions(version)) << "version " << version;
  }
}

// The cells left unset by everything but the data: the encoding region.
std::vector<std::pair<int, int>> EncodingRegion(int version) {
  const int n = 4 * version + 17;
  TByteMatrix matrix(n, n);
  // Level and mask decide the values of the format cells but not which cells they take, so this
  // region holds for every level and mask.
  TMatrixUtil().LayOutAllButData(kL, version, 0, matrix);
  std::vector<std::pair<int, int>> cells;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (matrix.Cell(x, y) == -1) cells.emplace_back(x, y);
    }
  }
  return cells;
}

TEST(TMatrixUtil, EveryVersionAndMaskGivesAWholeSymbol) {
  for (int version = 1; version <= 40; ++version) {
    const int n = 4 * version + 17;
    const int region = static_cast<int>(EncodingRegion(version).size());
    // Region modules by the symbol's geometry, alike for every version.
    int expectedRegion = (16 * version + 128) * version + 64;
    // Version 2 starts from 384 and loses 25 for its one alignment pattern, leaving 359. From
    // version 7 on, alignment patterns also cover timing cells, which must not be subtracted
    // twice, and the two version blocks take 18 cells each.
    if (version >= 2) {
      const int a = version / 7 + 2;
      expectedRegion -= (25 * a - 10) * a - 55;
      if (version >= 7) expectedRegion -= 36;
    }
    ASSERT_EQ(region, expectedRegion) << "version " << version;

    TBitArray data;
    // Only whole codewords are filled. In version 2 that is 352 of 359 cells, so the check for
    // unset cells below also proves that the 7 remainder cells were written.
    for (int i = 0; i < region / 8 * 8; ++i) data.PushBit((i * 7 + version) % 3 == 0);
    for (int mask = 0; mask < 8; ++mask) {
      TByteMatrix matrix(n, n);
      TMatrixUtil builder;
      builder.LayOutSymbol(data, kQ, version, mask, matrix);
      ASSERT_FALSE(builder.Failed) << "version " << version << " mask " << mask;
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) ASSERT_NE(matrix.Cell(x, y), -1) << x << "," << y;
      }
      EXPECT_EQ(matrix.Cell(8, n - 8), 1);  // the dark module

      // Both copies of the format information.
      TBitArray format;
      TMatrixUtil().FormatInfoBits(kQ, mask, format);
      for (int k = 0; k < 15; ++k) {
        // Format bit k counts from the least significant end, while BitAt counts from the most
        // significant, hence 14 - k.
        const int bit = format.BitAt(14 - k) ? 1 : 0;
        // The first copy goes down column 8 and then left along row 8. It steps over row 6 and
        // column 6, which belong to the timing lines: bit 6 is in row 7, and bit 9 in column 5.
        const int first = k < 6    ? matrix.Cell(8, k)
                          : k < 8  ? matrix.Cell(8, k + 1)
                          : k == 8 ? matrix.Cell(7, 8)
                                   : matrix.Cell(14 - k, 8);
        EXPECT_EQ(first, bit) << "format bit " << k;
        // The second copy is split: bits 0 to 7 run left from the right edge along row 8, and bits
        // 8 to 14 run down column 8 from row n - 7, just below the dark module.
        EXPECT_EQ(k <= 7 ? matrix.Cell(n - 1 - k, 8) : matrix.Cell(8, n - 15 + k), bit);
      }
      // Both copies of the version information.
      if (version >= 7) {
        TBitArray bits;
        TMatrixUtil().VersionInfoBits(version, bits);
        for (int k = 0; k < 18; ++k) {
          const int bit = bits.BitAt(17 - k) ? 1 : 0;
          // Bits fill the 6 x 3 block above the lower left finder pattern three to a column; bit
          // 17 is at (5, n - 9). The other copy is the same block with x and y exchanged.
          EXPECT_EQ(matrix.Cell(k / 3, n - 11 + k % 3), bit);
          EXPECT_EQ(matrix.Cell(n - 11 + k % 3, k / 3), bit);
        }
      }
    }
  }
}

// Centres at which a whole alignment pattern stands.
int AlignmentPatternsIn(const TByteMatrix& matrix, int version) {
  int found = 0;
  const std::vector<int> positions = AlignmentPositions(version);
  // All pairs of positions are tried, also the three that fall on finder patterns, which must not
  // match: version 7 has 3 * 3 pairs and 6 patterns.
  for (int cy : positions) {
    for (int cx : positions) {
      bool whole = true;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          // The ring is the distance from the centre: 0 is the dark centre, 1 the light ring, 2
          // the dark border. An unset cell matches neither colour.
          const int ring = std::max(std::abs(dx), std::abs(dy));
          whole &= matrix.Cell(cx + dx, cy + dy) == (ring == 1 ? 0 : 1);
        }
      }
      found += whole;
    }
  }
  return found;
}

TEST(TMatrixUtil, AlignmentPatternCountsAreTheDocumentedOnes) {
  const std::pair<int, int> counts[] = {{1, 0},   {2, 1},   {6, 1},   {7, 6},   {13, 6},
                                        {14, 13}, {20, 13}, {21, 22}, {27, 22}, {28, 33},
                                        {34, 33}, {35, 46}, {40, 46}};
  for (const auto& [version, expected] : counts) {
    const int n = 4 * version + 17;
    TByteMatrix matrix(n, n);
    TMatrixUtil builder;
    // Placing a pattern demands unset cells, and a new matrix holds zeros, so the marking has to
    // come first.
    builder.MarkAllUnset(matrix);
    builder.PlaceFunctionPatterns(version, matrix);
    EXPECT_EQ(AlignmentPatternsIn(matrix, version), expected) << "version " << version;
  }
  // Version 7 places the two on the timing lines; the timing runs around them.
  TByteMatrix v7(45, 45);
  TMatrixUtil builder;
  builder.MarkAllUnset(v7);
  builder.PlaceFunctionPatterns(7, v7);
  // Version 7 has a pattern centred at (22, 6), which spans columns 20 to 24 and rows 4 to 8, and
  // its mirror image at (6, 22).
  for (int x = 20; x <= 24; ++x) {
    EXPECT_EQ(v7.Cell(x, 4), 1);  // the pattern's top row, not timing
    EXPECT_EQ(v7.Cell(4, x), 1);
  }
  // Timing cells are dark at even positions and light at odd ones, so 19 and 25 are light and 26
  // is dark.
  EXPECT_EQ(v7.Cell(19, 6), 0);  // timing on either side
  EXPECT_EQ(v7.Cell(25, 6), 0);
  EXPECT_EQ(v7.Cell(26, 6), 1);
}

TEST(TMatrixUtil, DataBitsZigZagFromTheBottomRight) {
  // Version 1: the first pair of columns runs up from row 20 to row 9, the
  // next runs down again.
  TBitArray data;
  // Twelve rows of two cells take bits 0 to 23, so bit 24 opens the second pair. The few dark bits
  // among light ones show where each landed.
  for (int i = 0; i < 208; ++i) data.PushBit(i == 0 || i == 3 || i == 24);
  TByteMatrix matrix(21, 21);
  TMatrixUtil builder;
  builder.LayOutSymbol(data, kL, 1, 1, matrix);
  EXPECT_FALSE(builder.Failed);
  const auto unmasked = [&](int x, int y) {
    // Masking inverts a cell where the condition holds, so applying the same condition again
    // restores the data bit.
    return matrix.Cell(x, y) ^ TMaskUtil::MaskCondition(1, x, y);
  };
  EXPECT_EQ(unmasked(20, 20), 1);  // bit 0
  EXPECT_EQ(unmasked(19, 20), 0);  // bit 1
  EXPECT_EQ(unmasked(20, 19), 0);  // bit 2
  EXPECT_EQ(unmasked(19, 19), 1);  // bit 3
  EXPECT_EQ(unmasked(18, 9), 1);   // bit 24, the top of the second pair
  EXPECT_EQ(unmasked(17, 9), 0);
}

TEST(TMatrixUtil, MasksInvertTheEncodingRegionAndRemainderBitsAreZero) {
  // Version 2: 352 data bits and 7 remainder cells; with all-zero data every
  // region cell, the remainder cells included, shows its mask condition.
  TBitArray zeros;
  for (int i = 0; i < 352; ++i) zeros.PushBit(false);
  const std::vector<std::pair<int, int>> region = EncodingRegion(2);
  ASSERT_EQ(region.size(), 359u);
  for (int mask = 0; mask < 8; ++mask) {
    TByteMatrix matrix(25, 25);
    TMatrixUtil builder;
    builder.LayOutSymbol(zeros, kL, 2, mask, matrix);
    EXPECT_FALSE(builder.Failed);
    for (const auto& [x, y] : region) {
      ASSERT_EQ(matrix.Cell(x, y), TMaskUtil::MaskCondition(mask, x, y) ? 1 : 0)
          << "mask " << mask << " at " << x << "," << y;
      // Mask 1 darkens even rows only, mask 2 only the columns 0, 3, 6, ...
      const bool dark = matrix.Cell(x, y) == 1;
      // These two rules are spelled out without MaskCondition, so an error in that function, which
      // the comparison above would share, still shows.
      ASSERT_FALSE(mask == 1 && dark && y % 2 != 0);
      ASSERT_FALSE(mask == 2 && dark && x % 3 != 0);
    }
  }
}

TEST(TMatrixUtil, LayOutSymbolPlacesTheBitsAsCellByCellPlacementDoes) {
  // Every version and mask, with data that fill the region, fall short of
  // it (remainder cells) and overrun it (the check).
  std::mt19937 random(19);
  const TErrorCorrectionLevel* levels[] = {&kL, &kM, &kQ, &kH};
  for (int version = 1; version <= 40; ++version) {
    const int n = 4 * version + 17;
    const int codewordBits = 8 * MakeVersion(version)->CodewordCount();
    for (int mask = 0; mask < 8; ++mask) {
      // The 13 missing bits break off inside a codeword. The 20 extra ones exceed even the largest
      // remainder, 7 cells, so they overrun each version.
      for (int bitCount : {codewordBits, codewordBits - 13, codewordBits + 20}) {
        TBitArray data;
        for (int i = 0; i < bitCount; ++i) data.PushBit(random() % 2 == 0);
        // Over the eight masks of a version each level comes up twice.
        const TErrorCorrectionLevel& level = *levels[(version + mask) % 4];
        TByteMatrix matrix(n, n), reference(n, n);
        TMatrixUtil builder;
        builder.LayOutSymbol(data, level, version, mask, matrix);
        test_support::ReferenceLayOutSymbol(data, level, version, mask, reference);
        ASSERT_EQ(matrix, reference)
            << "version " << version << " mask " << mask << ", " << bitCount << " bits";
        // Remainder bits are not data: only an overrun is a fault.
        EXPECT_EQ(builder.Failed, bitCount > codewordBits + 7) << "version " << version;
      }
    }
  }
}

TEST(TMatrixUtil, FormatCellsOfLevelLMask0) {
  TBitArray data;
  for (int i = 0; i < 208; ++i) data.PushBit(false);
  TByteMatrix matrix(21, 21);
  TMatrixUtil().LayOutSymbol(data, kL, 1, 0, matrix);
  // The word for level L and mask 0 is 111011111000100: bit 0, its last digit, is 0 and bit 14,
  // its first, is 1. Each is read in both copies.
  EXPECT_EQ(matrix.Cell(8, 0), 0);  // bit 0
  EXPECT_EQ(matrix.Cell(20, 8), 0);
  EXPECT_EQ(matrix.Cell(0, 8), 1);  // bit 14
  EXPECT_EQ(matrix.Cell(8, 20), 1);
  EXPECT_EQ(matrix.Cell(8, 6), 1);  // timing, between the format cells
  EXPECT_EQ(matrix.Cell(6, 8), 1);
}

TEST(TMatrixUtil, ChecksItsOwnWork) {
  TByteMatrix matrix(21, 21);
  TMatrixUtil onSetCells;
  onSetCells.PlaceFinderPattern(0, 0, matrix);  // the cells are 0, not unset
  EXPECT_TRUE(onSetCells.Failed);
  // A finder pattern's corner is dark, so the 0 shows that the refused cell was left as it was.
  EXPECT_EQ(matrix.Cell(0, 0), 0);

  TMatrixUtil darkOnLight;
  // The dark module belongs at (8, n - 8), here (8, 13). A light cell there makes the call fail,
  // and the cell stays light.
  darkOnLight.PlaceDarkModule(matrix);
  EXPECT_TRUE(darkOnLight.Failed);
  EXPECT_EQ(matrix.Cell(8, 13), 0);

  TBitArray tooMany;
  // Version 1 holds 208 bits and has no remainder cells, so a single extra bit is already an
  // overrun.
  for (int i = 0; i < 209; ++i) tooMany.PushBit(true);
  TMatrixUtil overflow;
  overflow.LayOutSymbol(tooMany, kL, 1, 0, matrix);
  EXPECT_TRUE(overflow.Failed);

  TBitArray exact;
  for (int i = 0; i < 208; ++i) exact.PushBit(true);
  TMatrixUtil fits;
  // The matrix still holds the failed layout, so this also shows that LayOutSymbol starts afresh
  // and that a full load of exactly 208 bits fits.
  fits.LayOutSymbol(exact, kL, 1, 0, matrix);
  EXPECT_FALSE(fits.Failed);
}

}  // namespace
}  // namespace qr
