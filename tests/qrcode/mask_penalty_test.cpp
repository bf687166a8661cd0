/*
 * Scores small hand-made matrices with the four mask penalties and compares each score with one
 * counted by hand. Rows of text become a TByteMatrix through Matrix or Uniform, and static
 * functions of TEncoder score it, so no state passes from one test to the next. The last test
 * joins the parts: PickMask chooses a mask for version 2 data, then the same data are laid out and
 * scored under all eight masks to confirm the choice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"

namespace qr {
namespace {

// A matrix from rows of '0' and '1'.
TByteMatrix Matrix(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and none may be shorter than
  // the first.
  TByteMatrix matrix(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < matrix.Height(); ++y) {
    for (int x = 0; x < matrix.Width(); ++x) matrix.SetCell(x, y, rows[y][x] == '1');
  }
  return matrix;
}

TByteMatrix Uniform(int width, int height, bool dark) {
  return Matrix(std::vector<std::string>(height, std::string(width, dark ? '1' : '0')));
}

TEST(RunPenalty, RunsOfFiveOrMoreScoreThreePlusTheExcess) {
  struct Case {
    std::string row;
    int score;
  } cases[] = {
      {"11110", 0}, {"11111", 3}, {"111111", 4}, {"111111111", 7}, {"0000010000", 3},
      {"1111100000", 6}, {"0101010101", 0},
  };
  // Nine dark modules score 3 + 4 = 7. Five dark and five light are two runs, 3 + 3 = 6, so light
  // runs count as well.
  for (const Case& c : cases) {
    EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({c.row}), TLineDirection::Rows), c.score) << c.row;
  }
  // A run that ends one row and one that starts the next are scored apart.
  EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({"0111", "1110"}), TLineDirection::Rows), 0);
  // Both directions: a 5 x 5 of one colour is 3 for each row and column.
  EXPECT_EQ(TEncoder::RunPenalty(Uniform(5, 5, true)), 30);
  EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({"1", "1", "1", "1", "1", "1"}), TLineDirection::Columns), 4);
}

TEST(BlockPenalty, EveryOverlappingTwoByTwoOfOneColourScoresThree) {
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(2, 2, false)), 3);
  // A 3 x 3 square holds four overlapping blocks, 4 * 3 = 12; a single row, below, holds none.
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(3, 3, true)), 12);
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(9, 1, true)), 0);
  EXPECT_EQ(TEncoder::BlockPenalty(Matrix({"110", "110", "001"})), 3);
  EXPECT_EQ(TEncoder::BlockPenalty(Matrix({"10", "01"})), 0);
}

TEST(FinderLikePenalty, NeedsFourLightModulesInsideTheSymbolOnOneSide) {
  struct Case {
    std::string row;
    int score;
  } cases[] = {
      {"10111010000", 40},
      {"00001011101", 40},
      {"1011101", 0},              // no room for light modules: outside is not light
      {"000010111010000", 40},     // light on both sides: 40, not 80
      {"10111010001", 0},
      {"00101011101", 0},
      {"1011101000010111010000", 80},
  };
  // In the last case the four light modules between the two patterns serve the first, and the
  // second has light on both sides: 40 + 40 = 80.
  for (const Case& c : cases) {
    EXPECT_EQ(TEncoder::FinderLikePenalty(Matrix({c.row})), c.score) << c.row;
    // The same down a column.
    std::vector<std::string> column;
    for (char cell : c.row) column.emplace_back(1, cell);
    EXPECT_EQ(TEncoder::FinderLikePenalty(Matrix(column)), c.score) << c.row << " as a column";
  }
}

TEST(BalancePenalty, TenForEveryWholeFivePercentAwayFromHalf) {
  const std::pair<int, int> darkToScore[] = {{50, 0},  {45, 10}, {44, 10}, {39, 20},
                                             {61, 20}, {55, 10}, {54, 0},  {0, 100}, {100, 100}};
  for (const auto& [dark, score] : darkToScore) {
    TByteMatrix matrix(10, 10);
    // Only the dark cells are written; the others rely on a new matrix holding 0.
    for (int i = 0; i < dark; ++i) matrix.SetCell(i % 10, i / 10, 1);
    // With 44 dark the distance from half is 6, one whole step of five, so 10; with 39 it is 11,
    // two steps, so 20.
    EXPECT_EQ(TEncoder::BalancePenalty(matrix), score) << dark << " dark of 100";
  }
}

TEST(MaskPenalty, IsTheUnweightedSum) {
  const TByteMatrix matrix = Matrix({"10111010000", "11111000001", "00000111110"});
  EXPECT_EQ(TEncoder::MaskPenalty(matrix),
            TEncoder::RunPenalty(matrix) + TEncoder::BlockPenalty(matrix) +
                TEncoder::FinderLikePenalty(matrix) + TEncoder::BalancePenalty(matrix));
}

TEST(PickMask, TiesGoToTheLowestMask) {
  const std::int32_t twoAndFive[8] = {90, 80, 40, 70, 60, 40, 50, 45};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(twoAndFive), 2);
  const std::int32_t alike[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(alike), 0);
  const std::int32_t last[8] = {9, 9, 9, 9, 9, 9, 9, 8};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(last), 7);
}

TEST(PickMask, ChoosesTheLowestScoringLayoutAndLeavesMask7InTheScratch) {
  const TErrorCorrectionLevel level(TErrorCorrectionLevel::kL);
  TBitArray data;
  for (int i = 0; i < 352; ++i) data.PushBit(i % 5 == 0 || i % 7 == 0);
  TByteMatrix scratch(25, 25);
  const std::int32_t chosen = TEncoder::PickMask(data, level, 2, scratch);
  ASSERT_GE(chosen, 0);
  ASSERT_LE(chosen, 7);
  std::int32_t penalties[8];
  for (int mask = 0; mask < 8; ++mask) {
    TByteMatrix layout(25, 25);
    TMatrixUtil().LayOutSymbol(data, level, 2, mask, layout);
    penalties[mask] = TEncoder::MaskPenalty(layout);
    // The scratch keeps the layout of mask 7 whichever mask is chosen, so it is not the chosen
    // symbol unless 7 wins.
    if (mask == 7) {
      EXPECT_EQ(layout.Grid(), scratch.Grid());
    }
  }
  // Strictly greater before the chosen mask, greater or equal after it: together these say that
  // the lowest mask wins a tie.
  for (int mask = 0; mask < chosen; ++mask) EXPECT_GT(penalties[mask], penalties[chosen]);
  for (int mask = chosen + 1; mask < 8; ++mask) EXPECT_GE(penalties[mask], penalties[chosen]);
}

}  // namespace
}  // namespace qr
