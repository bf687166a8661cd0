#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"
#include "tests/qrcode/reference_mask_choice.h"

namespace qr {
namespace {

using test_support::ReferencePickMask;

TEST(PickMask, TiesGoToTheLowestMask) {
  const std::int32_t twoAndFive[8] = {90, 80, 40, 70, 60, 40, 50, 45};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(twoAndFive), 2);
  const std::int32_t alike[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(alike), 0);
  const std::int32_t last[8] = {9, 9, 9, 9, 9, 9, 9, 8};
  EXPECT_EQ(TEncoder::LowestPenaltyMask(last), 7);
}

TBitArray RandomCodewords(int version, std::mt19937& random) {
  TBitArray bits;
  const int codewords = MakeVersion(version)->CodewordCount();
  for (int i = 0; i < codewords; ++i) bits.PushBits(random() & 0xFF, 8);
  return bits;
}

TBitArray RepeatedCodeword(int version, std::uint32_t codeword) {
  TBitArray bits;
  const int codewords = MakeVersion(version)->CodewordCount();
  for (int i = 0; i < codewords; ++i) bits.PushBits(codeword, 8);
  return bits;
}

TEST(PickMask, ChoosesAsEightFullLayoutsScoredCellByCellAndKeepsMask7InTheScratch) {
  std::mt19937 random(3);
  const TErrorCorrectionLevel levels[] = {TErrorCorrectionLevel(TErrorCorrectionLevel::kL),
                                          TErrorCorrectionLevel(TErrorCorrectionLevel::kM),
                                          TErrorCorrectionLevel(TErrorCorrectionLevel::kQ),
                                          TErrorCorrectionLevel(TErrorCorrectionLevel::kH)};
  for (int version = 1; version <= 40; ++version) {
    const int n = 4 * version + 17;
    // Random codewords for every version at one level; for the first ten
    // and versions 20, 30 and 40 (lines of two and three words) also
    // all-light, all-dark and striped data, whose runs, blocks and
    // finder-like lines the masks break up unevenly and whose trials often
    // tie or stop short at the best score so far, at every level for the
    // first ten.
    struct Case {
      TBitArray data;
      const TErrorCorrectionLevel* level;
    };
    std::vector<Case> cases = {{RandomCodewords(version, random), &levels[version % 4]}};
    if (version <= 10 || version % 10 == 0) {
      for (std::uint32_t codeword : {0x00u, 0xFFu, 0xA5u, 0x5Du}) {
        for (int level = 0; level < 4; ++level) {
          if (version <= 10 || level == static_cast<int>(codeword % 4)) {
            cases.push_back({RepeatedCodeword(version, codeword), &levels[level]});
          }
        }
      }
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
      TByteMatrix scratch(n, n), referenceScratch(n, n);
      std::int32_t penalties[8];
      const std::int32_t chosen =
          TEncoder::PickMask(cases[c].data, *cases[c].level, version, scratch);
      ASSERT_EQ(chosen, ReferencePickMask(cases[c].data, *cases[c].level, version, referenceScratch,
                                          penalties))
          << "version " << version << ", case " << c;
      ASSERT_EQ(scratch, referenceScratch) << "version " << version << ", case " << c;
      for (int mask = 0; mask < chosen; ++mask) EXPECT_GT(penalties[mask], penalties[chosen]);
      for (int mask = chosen + 1; mask < 8; ++mask) EXPECT_GE(penalties[mask], penalties[chosen]);
    }
  }
}

TEST(PickMask, ScoresTheSymbolsWholeLayoutUnderEachMask) {
  // Each mask's score, read off the layout the choice makes, is that of the
  // symbol laid out under it: function patterns, format and version
  // information included.
  std::mt19937 random(5);
  const TErrorCorrectionLevel level(TErrorCorrectionLevel::kL);
  for (int version : {1, 2, 7, 14, 21, 32, 40}) {
    const int n = 4 * version + 17;
    const TBitArray bits = RandomCodewords(version, random);
    TByteMatrix scratch(n, n);
    std::int32_t penalties[8];
    ReferencePickMask(bits, level, version, scratch, penalties);
    for (int mask = 0; mask < 8; ++mask) {
      TByteMatrix layout(n, n);
      TMatrixUtil().LayOutSymbol(bits, level, version, mask, layout);
      EXPECT_EQ(TEncoder::MaskPenalty(layout), penalties[mask])
          << "version " << version << " mask " << mask;
    }
  }
}

}  // namespace
}  // namespace qr
