/*
 * Holds the QR version table to figures worked out apart from it: the symbol's geometry, the
 * standard's capacities and fixed codeword counts. MakeVersion supplies the version under test,
 * and kLevels supplies the levels, whose order the expected columns rely on. DataCodewords turns a
 * version and a level into the number that the capacity tests compare, while RawDataModules gives
 * an independent total for the codeword count. The last test covers the mode indicators and the
 * count field widths that the byte capacity formula also uses.
 */
#include "qrcode/versions.h"

#include <gtest/gtest.h>

namespace qr {
namespace {

// The order L, M, Q, H is relied on below: tests pick a level by its position here, and the rows
// of expected data list their columns in the same order.
const TErrorCorrectionLevel kLevels[] = {TErrorCorrectionLevel(TErrorCorrectionLevel::kL),
                                         TErrorCorrectionLevel(TErrorCorrectionLevel::kM),
                                         TErrorCorrectionLevel(TErrorCorrectionLevel::kQ),
                                         TErrorCorrectionLevel(TErrorCorrectionLevel::kH)};

std::int32_t DataCodewords(const TVersion& version, const TErrorCorrectionLevel& level) {
  // What error correction does not take is data: version 40 at level L has 3706 - 750 = 2956.
  return version.CodewordCount() - version.LevelBlocksFor(level).EcTotal();
}

// Modules of the encoding region, counted from the symbol's geometry:
// everything but finders, separators, timing, alignment, format and
// version information.
std::int32_t RawDataModules(std::int32_t version) {
  // Version 1 gives (16 + 128) * 1 + 64 = 208 modules, which is 26 codewords.
  std::int32_t modules = (16 * version + 128) * version + 64;
  if (version >= 2) {
    const std::int32_t alignments = version / 7 + 2;
    // With k positions per side, the subtraction covers the alignment patterns less the modules
    // they share with the timing patterns. Version 7 has k = 3, so six patterns of 25 modules less
    // 10 shared ones give 140.
    modules -= (25 * alignments - 10) * alignments - 55;
    // Two version information blocks of 6 by 3 modules appear from version 7 on: 1744 - 140 - 36 =
    // 1568 modules, or 196 codewords.
    if (version >= 7) modules -= 36;
  }
  return modules;
}

TEST(TVersion, EveryEntryFitsTheSymbolsGeometry) {
  for (std::int32_t n = 1; n <= 40; ++n) {
    const auto version = MakeVersion(n);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->VersionNo(), n);
    // The division drops the remainder bits: version 2 has 359 modules, so 44 codewords with 7
    // modules left over.
    EXPECT_EQ(version->CodewordCount(), RawDataModules(n) / 8) << "version " << n;
    for (const TErrorCorrectionLevel& level : kLevels) {
      const TECBlocks& blocks = version->LevelBlocksFor(level);
      std::int32_t total = 0;
      for (const TECB& group : blocks.Groups()) {
        // The error correction length is common to the groups of a level; only the data length
        // differs between them.
        total += group.GroupBlocks() * (group.DataPerBlock() + blocks.EcPerBlock());
      }
      EXPECT_EQ(total, version->CodewordCount()) << "version " << n << " level " << level.Indicator;
      // Where a level has two groups, the longer blocks come second and hold exactly one more data
      // codeword.
      if (blocks.Groups().size() == 2) {
        EXPECT_EQ(blocks.Groups()[1].DataPerBlock(), blocks.Groups()[0].DataPerBlock() + 1);
      }
    }
  }
}

TEST(TVersion, ByteCapacitiesAtLevelLAreTheStandards) {
  // Characters of byte mode at level L, ISO/IEC 18004 table 7, versions 1 to 40.
  const std::int32_t capacity[40] = {17,   32,   53,   78,   106,  134,  154,  192,  230,  271,
                                     321,  367,  425,  458,  520,  586,  644,  718,  792,  858,
                                     929,  1003, 1091, 1171, 1273, 1367, 1465, 1528, 1628, 1732,
                                     1840, 1952, 2068, 2188, 2303, 2431, 2563, 2699, 2809, 2953};
  for (std::int32_t n = 1; n <= 40; ++n) {
    const auto version = MakeVersion(n);
    // The mode indicator takes 4 bits and the count field 8 or 16. Version 1 leaves 152 - 4 - 8 =
    // 140 bits, and the division below rounds that down to 17 whole bytes.
    const std::int32_t bits =
        8 * DataCodewords(*version, kLevels[0]) - 4 - CountFieldWidth(dmByte, *version);
    EXPECT_EQ(bits / 8, capacity[n - 1]) << "version " << n;
  }
}

TEST(TVersion, DocumentedSizesAndTotals) {
  EXPECT_EQ(MakeVersion(1)->SideModules(), 21);
  EXPECT_EQ(MakeVersion(40)->SideModules(), 177);
  const std::pair<int, int> codewords[] = {{1, 26}, {7, 196}, {10, 346}, {40, 3706}};
  for (const auto& [n, total] : codewords) EXPECT_EQ(MakeVersion(n)->CodewordCount(), total);

  EXPECT_EQ(DataCodewords(*MakeVersion(1), kLevels[0]), 19);
  EXPECT_EQ(DataCodewords(*MakeVersion(10), kLevels[0]), 274);
  const auto v40 = MakeVersion(40);
  EXPECT_EQ(DataCodewords(*v40, kLevels[0]), 2956);
  EXPECT_EQ(v40->LevelBlocksFor(kLevels[0]).EcTotal(), 750);
  EXPECT_EQ(v40->LevelBlocksFor(kLevels[0]).BlockTotal(), 25);
  EXPECT_EQ(DataCodewords(*v40, kLevels[1]), 2334);
  EXPECT_EQ(DataCodewords(*v40, kLevels[2]), 1666);
  EXPECT_EQ(DataCodewords(*v40, kLevels[3]), 1276);
  EXPECT_EQ(v40->LevelBlocksFor(kLevels[3]).BlockTotal(), 81);

  const auto five = MakeVersion(5);
  const TECBlocks& fiveQ = five->LevelBlocksFor(kLevels[2]);
  // An assertion rather than an expectation, because the lines below index both groups.
  ASSERT_EQ(fiveQ.Groups().size(), 2u);
  EXPECT_EQ(fiveQ.EcPerBlock(), 18);
  EXPECT_EQ(fiveQ.Groups()[0].GroupBlocks(), 2);
  EXPECT_EQ(fiveQ.Groups()[0].DataPerBlock(), 15);
  EXPECT_EQ(fiveQ.Groups()[1].DataPerBlock(), 16);
}

TEST(TVersion, EachLevelReadsItsOwnBlockSet) {
  // Data codewords of the levels L, M, Q and H, ISO/IEC 18004 table 7: the
  // level's indicator (L 1, M 0, Q 3, H 2) must find the level's column.
  const struct {
    int version;
    std::int32_t data[4];
  } rows[] = {{1, {19, 16, 13, 9}},
              {7, {156, 124, 88, 66}},
              {10, {274, 216, 154, 122}},
              {27, {1468, 1128, 808, 628}},
              {40, {2956, 2334, 1666, 1276}}};
  for (const auto& row : rows) {
    const auto version = MakeVersion(row.version);
    for (int level = 0; level < 4; ++level) {
      EXPECT_EQ(DataCodewords(*version, kLevels[level]), row.data[level])
          << "version " << row.version << ", indicator " << kLevels[level].Indicator;
    }
  }
  // A level made from another reads the same blocks.
  TErrorCorrectionLevel copy;
  // The copy starts from a default level, so 88, the version 7 figure for Q, shows that the
  // assignment carried over what the lookup uses.
  copy.AssignFrom(kLevels[2]);
  EXPECT_EQ(DataCodewords(*MakeVersion(7), copy), 88);
}

TEST(TVersion, OnlyVersions1To40Exist) {
  EXPECT_EQ(MakeVersion(0), nullptr);
  EXPECT_EQ(MakeVersion(41), nullptr);
  EXPECT_EQ(MakeVersion(-1), nullptr);
}

TEST(DataModes, IndicatorsAndCountWidths) {
  struct Row {
    TQRDataMode mode;
    // One width per version band: 1 to 9, 10 to 26, 27 to 40. Modes without a count field expect 0
    // in all three.
    std::int32_t indicator, widths[3];
  } rows[] = {
      {dmEndOfMessage, 0, {0, 0, 0}},   {dmNumeric, 1, {10, 12, 14}},
      {dmAlphanumeric, 2, {9, 11, 13}}, {dmStructuredAppend, 3, {0, 0, 0}},
      {dmByte, 4, {8, 16, 16}},         {dmEci, 7, {0, 0, 0}},
      {dmKanji, 8, {8, 10, 12}},        {dmFnc1First, 5, {0, 0, 0}},
      {dmFnc1Second, 9, {0, 0, 0}},     {dmHanzi, 13, {8, 10, 12}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ModeIndicator(row.mode), row.indicator);
    // The widths change after versions 9 and 26.
    const std::int32_t versions[][2] = {{1, 0}, {9, 0}, {10, 1}, {26, 1}, {27, 2}, {40, 2}};
    // Both ends of each band are tried, so a boundary off by one shows: byte mode must still give
    // 8 at version 9 and already 16 at version 10.
    for (const auto& [n, column] : versions) {
      EXPECT_EQ(CountFieldWidth(row.mode, *MakeVersion(n)), row.widths[column])
          << "mode " << int(row.mode) << " version " << n;
    }
  }
}

}  // namespace
}  // namespace qr
