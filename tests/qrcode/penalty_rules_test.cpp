#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qrcode/encoder.h"
#include "tests/qrcode/reference_mask_choice.h"

namespace qr {
namespace {

using test_support::ReferenceBalancePenalty;
using test_support::ReferenceBlockPenalty;
using test_support::ReferenceFinderLikePenalty;
using test_support::ReferenceMaskPenalty;
using test_support::ReferenceRunPenaltyLines;

// A matrix from rows of '0' and '1'.
TByteMatrix Matrix(const std::vector<std::string>& rows) {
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
      {"11110", 0},
      {"11111", 3},
      {"111111", 4},
      {"111111111", 7},
      {"0000010000", 3},
      {"1111100000", 6},
      {"0101010101", 0},
      // Runs across the 64-cell words of a line.
      {std::string(60, '0') + "11111" + std::string(60, '0'), 58 + 3 + 58},
      {std::string(177, '1'), 3 + 172},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({c.row}), TLineDirection::kRows), c.score) << c.row;
  }
  // A run that ends one row and one that starts the next are scored apart.
  EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({"0111", "1110"}), TLineDirection::kRows), 0);
  EXPECT_EQ(TEncoder::RunPenaltyLines(Matrix({"011111", "111110"}), TLineDirection::kRows), 6);
  // Both directions: a 5 x 5 of one colour is 3 for each row and column.
  EXPECT_EQ(TEncoder::RunPenalty(Uniform(5, 5, true)), 30);
  EXPECT_EQ(
      TEncoder::RunPenaltyLines(Matrix({"1", "1", "1", "1", "1", "1"}), TLineDirection::kColumns),
      4);
  EXPECT_EQ(
      TEncoder::RunPenaltyLines(Matrix({"1", "1", "1", "1", "1", "1"}), TLineDirection::kRows), 0);
}

TEST(BlockPenalty, EveryOverlappingTwoByTwoOfOneColourScoresThree) {
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(2, 2, false)), 3);
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(3, 3, true)), 12);
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(9, 1, true)), 0);
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(1, 9, true)), 0);
  EXPECT_EQ(TEncoder::BlockPenalty(Matrix({"110", "110", "001"})), 3);
  EXPECT_EQ(TEncoder::BlockPenalty(Matrix({"10", "01"})), 0);
  EXPECT_EQ(TEncoder::BlockPenalty(Uniform(177, 2, false)), 3 * 176);
}

TEST(FinderLikePenalty, NeedsFourLightModulesInsideTheSymbolOnOneSide) {
  struct Case {
    std::string row;
    int score;
  } cases[] = {
      {"10111010000", 40},
      {"00001011101", 40},
      {"1011101", 0},           // no room for light modules: outside is not light
      {"1011101000", 0},        // three light modules after it
      {"000010111010000", 40},  // light on both sides: 40, not 80
      {"10111010001", 0},
      {"00101011101", 0},
      {"1011101000010111010000", 80},
      {std::string(60, '1') + "0000" + "1011101" + std::string(60, '1'), 40},  // across words
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TEncoder::FinderLikePenalty(Matrix({c.row})), c.score) << c.row;
    // The same down a column.
    std::vector<std::string> column;
    for (char cell : c.row) column.emplace_back(1, cell);
    EXPECT_EQ(TEncoder::FinderLikePenalty(Matrix(column)), c.score) << c.row << " as a column";
  }
}

TEST(BalancePenalty, TenForEveryWholeFivePercentAwayFromHalf) {
  const std::pair<int, int> darkToScore[] = {{50, 0},  {45, 10}, {44, 10}, {39, 20},  {61, 20},
                                             {55, 10}, {54, 0},  {0, 100}, {100, 100}};
  for (const auto& [dark, score] : darkToScore) {
    TByteMatrix matrix(10, 10);
    for (int i = 0; i < dark; ++i) matrix.SetCell(i % 10, i / 10, 1);
    EXPECT_EQ(TEncoder::BalancePenalty(matrix), score) << dark << " dark of 100";
  }
}

TEST(MaskPenalty, AddsTheFourRulesWithoutWeights) {
  // All dark, 5 x 5: runs 3 for each of 10 lines, 16 blocks of 3, no
  // finder-like pattern, and 100 for the balance.
  EXPECT_EQ(TEncoder::MaskPenalty(Uniform(5, 5, true)), 30 + 48 + 0 + 100);
  // A finder-like row over a light one, 11 x 2: runs 9 (the light row);
  // blocks 9 (the last four cells of both rows); 40 for the pattern with
  // its light cells after it; 5 dark of 22 is 5 whole steps off half: 50.
  EXPECT_EQ(TEncoder::MaskPenalty(Matrix({"10111010000", "00000000000"})), 9 + 9 + 40 + 50);
  // Sums past what a byte holds: every row and column a run of the side,
  // every 2 x 2 a block.
  EXPECT_EQ(TEncoder::MaskPenalty(Uniform(32, 32, false)), 2 * 32 * 30 + 3 * 31 * 31 + 100);
  EXPECT_EQ(TEncoder::MaskPenalty(Uniform(177, 177, true)), 2 * 177 * 175 + 3 * 176 * 176 + 100);
}

// Matrices of every kind the rules meet: random ones of any size and
// density, and ones with long runs and finder-like lines planted in them.
std::vector<TByteMatrix> MatricesToScore() {
  std::mt19937 random(17);
  std::vector<TByteMatrix> matrices;
  // Up to 32 cells each way two lines share a word, from 33 on one line
  // takes one, two or three words.
  const std::pair<int, int> sizes[] = {
      {1, 1},   {2, 2},   {5, 6},   {6, 5},     {1, 32},    {32, 1},   {7, 11}, {21, 21},
      {31, 32}, {32, 31}, {32, 32}, {33, 32},   {32, 33},   {1, 40},   {40, 1}, {63, 65},
      {64, 64}, {65, 63}, {100, 3}, {128, 129}, {177, 177}, {150, 177}};
  for (const auto& [width, height] : sizes) {
    for (unsigned density : {2u, 10u, 50u, 90u, 98u}) {
      TByteMatrix matrix(width, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) matrix.SetCell(x, y, random() % 100 < density);
      }
      // Finder-like runs and light margins at random places.
      for (int planted = 0; planted < (width * height) / 40; ++planted) {
        const std::string pattern = random() % 2 ? "000010111010000" : "1011101";
        const bool across = random() % 2;
        const int x = static_cast<int>(random() % static_cast<unsigned>(width));
        const int y = static_cast<int>(random() % static_cast<unsigned>(height));
        for (std::size_t i = 0; i < pattern.size(); ++i) {
          const int cx = across ? x + static_cast<int>(i) : x,
                    cy = across ? y : y + static_cast<int>(i);
          if (cx < width && cy < height) matrix.SetCell(cx, cy, pattern[i] == '1');
        }
      }
      matrices.push_back(matrix);
    }
  }
  return matrices;
}

TEST(MaskPenalty, EveryRuleScoresAsTheRuleReadCellByCell) {
  for (const TByteMatrix& matrix : MatricesToScore()) {
    const std::string size =
        std::to_string(matrix.Width()) + " x " + std::to_string(matrix.Height());
    ASSERT_EQ(TEncoder::RunPenaltyLines(matrix, TLineDirection::kRows),
              ReferenceRunPenaltyLines(matrix, TLineDirection::kRows))
        << size;
    ASSERT_EQ(TEncoder::RunPenaltyLines(matrix, TLineDirection::kColumns),
              ReferenceRunPenaltyLines(matrix, TLineDirection::kColumns))
        << size;
    ASSERT_EQ(TEncoder::BlockPenalty(matrix), ReferenceBlockPenalty(matrix)) << size;
    ASSERT_EQ(TEncoder::FinderLikePenalty(matrix), ReferenceFinderLikePenalty(matrix)) << size;
    ASSERT_EQ(TEncoder::BalancePenalty(matrix), ReferenceBalancePenalty(matrix)) << size;
    ASSERT_EQ(TEncoder::MaskPenalty(matrix), ReferenceMaskPenalty(matrix)) << size;
  }
}

}  // namespace
}  // namespace qr
