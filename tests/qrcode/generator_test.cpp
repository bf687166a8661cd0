/*
 * Drives a stateful generator through its setters and reads back a grid of dark and light cells,
 * then tests GenerateModules, which needs no generator. A changed text, encoding or quiet zone
 * leads to one new encoding, counted through the test peer; a value already held leads to none.
 * RowCount, ColumnCount and IsDark include the quiet zone and take the row first, while
 * DarkModules and GenerateModules give the bare symbol, column first.
 */
#include "qrcode/generator.h"

#include <gtest/gtest.h>

#include "qrcode/encoder.h"
#include "tests/qrcode/test_peers.h"

namespace qr {
namespace {

const std::u16string kVersion1Text = u"HELLO";  // alphanumeric, version 1

TEST(TQRCodeGenerator, ANewGeneratorHoldsNoGrid) {
  TQRCodeGenerator generator;
  EXPECT_EQ(generator.RowCount(), 0);
  EXPECT_EQ(generator.ColumnCount(), 0);
  EXPECT_EQ(generator.QuietZoneWidth(), 4);
  EXPECT_EQ(generator.TextEncoding(), qteAuto);
  for (int i : {-1, 0, 3, 4, 100}) EXPECT_FALSE(generator.IsDark(i, i));
  // The values it already holds change nothing.
  generator.SetText(u"");
  generator.SetTextEncoding(qteAuto);
  generator.SetQuietZoneWidth(4);
  // Even the empty text encodes to a symbol, so a setter that built here would also leave RowCount
  // above 0.
  EXPECT_EQ(TQRCodeGeneratorTestPeer::BuildCount(generator), 0);
  EXPECT_EQ(generator.RowCount(), 0);
}

TEST(TQRCodeGenerator, TheQuietZoneFramesTheSymbolWithinItsLimits) {
  TQRCodeGenerator generator;
  generator.SetText(kVersion1Text);
  EXPECT_EQ(generator.RowCount(), 29);
  EXPECT_EQ(generator.ColumnCount(), 29);
  // The steps depend on their order: -1 and 101 are refused and keep the 100 set before them, 21 +
  // 2 * 100 = 221. The last step returns to 21 + 8 = 29.
  const struct { int width, side; } steps[] = {{0, 21}, {100, 221}, {-1, 221}, {101, 221}, {4, 29}};
  for (const auto& step : steps) {
    generator.SetQuietZoneWidth(step.width);
    EXPECT_EQ(generator.RowCount(), step.side) << step.width;
    EXPECT_EQ(generator.ColumnCount(), step.side) << step.width;
  }
}

TEST(TQRCodeGenerator, RowsAndColumnsRunFromTheTopLeftOfTheQuietZone) {
  TQRCodeGenerator generator;
  generator.SetText(kVersion1Text);
  // Symbol cell (0, 0) lies at (4, 4) behind the quiet zone, and the far corners at 4 + 20 = 24.
  EXPECT_TRUE(generator.IsDark(4, 4));  // the three finder corners
  EXPECT_TRUE(generator.IsDark(4, 24));
  EXPECT_TRUE(generator.IsDark(24, 4));
  EXPECT_FALSE(generator.IsDark(24, 24));  // no finder at the bottom right
  EXPECT_TRUE(generator.IsDark(17, 12));   // the dark module, row 13, column 8
  for (int i = 0; i < 29; ++i) {
    // q walks the four rows and columns of each side; 28 - q mirrors it to the bottom and right.
    for (int q = 0; q < 4; ++q) {
      EXPECT_FALSE(generator.IsDark(q, i));
      EXPECT_FALSE(generator.IsDark(i, q));
      EXPECT_FALSE(generator.IsDark(28 - q, i));
      EXPECT_FALSE(generator.IsDark(i, 28 - q));
    }
  }
  // Positions outside the grid answer light, so a caller need not check bounds.
  for (int outside : {-1, 29, 1000}) {
    EXPECT_FALSE(generator.IsDark(outside, 10));
    EXPECT_FALSE(generator.IsDark(10, outside));
  }
  // DarkModules is column first: the timing pattern runs along row 6.
  const T2DBooleanArray& modules = generator.DarkModules();
  ASSERT_EQ(modules.size(), 21u);
  // Timing modules alternate, dark at even positions: column 8 is dark and column 9 light.
  EXPECT_TRUE(modules[8][6]);
  EXPECT_FALSE(modules[9][6]);
  // The same cell through both views: row 6, column 9 with the margin of 4 added, against column
  // 9, row 6.
  EXPECT_EQ(generator.IsDark(4 + 6, 4 + 9), modules[9][6]);
}

TEST(TQRCodeGenerator, EncodesOncePerChangeAndGivesTheSameGridForTheSameText) {
  TQRCodeGenerator generator;
  generator.SetText(kVersion1Text);
  generator.SetText(kVersion1Text);
  EXPECT_EQ(TQRCodeGeneratorTestPeer::BuildCount(generator), 1);
  // A copy, as the generator's own modules change with the next text.
  const T2DBooleanArray first = generator.DarkModules();
  generator.SetText(u"ANOTHER TEXT 123");
  EXPECT_NE(generator.DarkModules(), first);
  generator.SetText(kVersion1Text);
  // Going back to an earlier text encodes again; earlier results are not kept.
  EXPECT_EQ(TQRCodeGeneratorTestPeer::BuildCount(generator), 3);
  EXPECT_EQ(generator.DarkModules(), first);

  generator.SetQuietZoneWidth(10);  // the quiet zone alone: encoded again, same modules
  EXPECT_EQ(TQRCodeGeneratorTestPeer::BuildCount(generator), 4);
  EXPECT_EQ(generator.DarkModules(), first);
  EXPECT_EQ(generator.RowCount(), 21 + 20);

  generator.SetTextEncoding(qteLatin1);
  EXPECT_EQ(TQRCodeGeneratorTestPeer::BuildCount(generator), 5);
  // Under qteAuto this text is alphanumeric, so asking for Latin-1 changes the mode bits and the
  // data.
  EXPECT_NE(generator.DarkModules(), first);  // byte mode now
}

TEST(TQRCodeGenerator, NoSymbolLeavesALightGridOfTheQuietZoneAlone) {
  TQRCodeGenerator generator;
  generator.SetText(kVersion1Text);
  // At level L the largest version holds 7089 digits, one fewer than this. The symbol of the text
  // before must not remain.
  generator.SetText(std::u16string(7090, u'1'));
  EXPECT_TRUE(generator.DarkModules().empty());
  // The side is 4 + 0 + 4, the quiet zone around nothing.
  EXPECT_EQ(generator.RowCount(), 8);
  for (int row = -1; row <= 8; ++row) {
    for (int column = -1; column <= 8; ++column) EXPECT_FALSE(generator.IsDark(row, column));
  }
}

TEST(GenerateModules, AreTheSymbolColumnFirstAtLevelL) {
  const T2DBooleanArray modules = GenerateModules(u"0123456789", qteAuto);
  ASSERT_EQ(modules.size(), 21u);
  for (std::size_t x = 0; x < modules.size(); ++x) ASSERT_EQ(modules[x].size(), 21u);
  // Format bit 14 of level L is dark whatever the mask: cell (0, 8).
  EXPECT_TRUE(modules[0][8]);
  // The second copy of the same format bit, at the foot of column 8.
  EXPECT_TRUE(modules[8][20]);
  // One character more than the 4296 that version 40 holds at level L; failure shows as an empty
  // result.
  EXPECT_TRUE(GenerateModules(std::u16string(4297, u'A'), qteAuto).empty());
}

// The most digits a version holds at level L.
int DigitCapacity(int version) {
  const auto v = MakeVersion(version);
  const int data = v->CodewordCount() -
                   v->LevelBlocksFor(TErrorCorrectionLevel(TErrorCorrectionLevel::kL)).EcTotal();
  // Takes off the 4 mode bits and the count field. Version 1: 8 * 19 - 4 - 10 = 138 bits.
  const int bits = 8 * data - 4 - CountFieldWidth(dmNumeric, *v);
  // Whole groups of three digits take 10 bits, and the rest may hold a pair in 7 or one digit in
  // 4. For version 1, 13 groups and 8 bits over give 39 + 2 = 41 digits.
  return 3 * (bits / 10) + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
}

TEST(GenerateModules, HoldEveryCellOfTheSymbolForEverySide) {
  // One digit more than the version before holds, for each version: sides
  // 21 to 177, whole blocks of eight cells and the cells beyond them.
  for (int version = 1; version <= 40; ++version) {
    // Version 2 gets 41 + 1 = 42 digits, the shortest text that no longer fits version 1.
    const auto digits = static_cast<std::size_t>(version == 1 ? 1 : DigitCapacity(version - 1) + 1);
    const std::u16string text(digits, u'5');
    TEncoder encoder;
    TQRCode symbol;
    encoder.EncodeText(text, qteAuto, TErrorCorrectionLevel(TErrorCorrectionLevel::kL), symbol);
    ASSERT_NE(symbol.Modules(), nullptr);
    // Without this check a wrong capacity would quietly leave some sides untested.
    ASSERT_EQ(symbol.VersionNo, version);
    const TByteMatrix& cells = *symbol.Modules();
    const T2DBooleanArray modules = GenerateModules(text, qteAuto);
    ASSERT_EQ(modules.size(), static_cast<std::size_t>(cells.Width()));
    for (int x = 0; x < cells.Width(); ++x) {
      ASSERT_EQ(modules[x].size(), static_cast<std::size_t>(cells.Height()));
      for (int y = 0; y < cells.Height(); ++y) {
        // Comparing with 1 keeps an unset cell, -1, from passing as dark.
        ASSERT_EQ(modules[x][y], cells.Cell(x, y) == 1)
            << "side " << cells.Width() << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace qr
