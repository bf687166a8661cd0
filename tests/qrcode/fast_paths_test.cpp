// The encoder's fast paths against the operations as specified: the EC
// codewords of the shift register against the polynomial division, and the
// mask trials on bit planes against laying out and scoring each mask.
#include <gtest/gtest.h>

#include <random>

#include "qrcode/encoder.h"
#include "qrcode/fast_reed_solomon.h"
#include "qrcode/mask_trials.h"
#include "qrcode/matrix_util.h"

namespace qr {
namespace {

TEST(FastEcWords, AgreeWithTheReedSolomonEncoderForEveryEcCount) {
  std::mt19937 random(5);
  for (int ecCount = 1; ecCount <= kMaxEcPerBlock; ++ecCount) {
    for (int round = 0; round < 20; ++round) {
      // Lengths run from 1 to 150, so the data can be shorter or longer than the EC part.
      TByteArray data(1 + random() % 150);
      for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
      // All-zero data is the zero polynomial, an edge case for the division, so each EC count
      // meets it once.
      if (round == 0) std::fill(data.begin(), data.end(), 0);
      TIntegerArray words(data.begin(), data.end());
      // FillEcWords works in place: the data come first, and the ecCount zero words behind them
      // receive the result.
      words.resize(data.size() + static_cast<std::size_t>(ecCount), 0);
      const auto field = TGenericGF::CreateQrCodeField();
      TReedSolomonEncoder(*field).FillEcWords(words, ecCount);
      // FastEcWords writes through a bare pointer, so the buffer must have its full size before
      // the call.
      TByteArray fast(static_cast<std::size_t>(ecCount));
      FastEcWords(data.data(), data.size(), ecCount, fast.data());
      ASSERT_EQ(TIntegerArray(fast.begin(), fast.end()), TIntegerArray(words.end() - ecCount, words.end()))
          << ecCount << " EC words, round " << round;
    }
  }
}

TBitArray RandomCodewords(int version, std::mt19937& random) {
  TBitArray bits;
  const int codewords = MakeVersion(version)->CodewordCount();
  // The codewords are random throughout, EC part included: placing modules and scoring them do not
  // depend on valid error correction.
  for (int i = 0; i < codewords; ++i) bits.PushBits(random() & 0xFF, 8);
  return bits;
}

TEST(TMaskTrials, AgreeWithLayingOutAndScoringEachMask) {
  std::mt19937 random(3);
  const TErrorCorrectionLevel levels[] = {TErrorCorrectionLevel(TErrorCorrectionLevel::kL),
                                          TErrorCorrectionLevel(TErrorCorrectionLevel::kH)};
  // Sides run from 21 to 177 modules. Version 1 has no alignment pattern, and version information
  // begins with version 7, so each kind of layout is met.
  for (int version : {1, 2, 3, 6, 7, 10, 14, 21, 27, 32, 40}) {
    const int n = 4 * version + 17;
    for (const TErrorCorrectionLevel& level : levels) {
      const TBitArray bits = RandomCodewords(version, random);
      // One object serves all eight masks, so scoring or laying out one of them must not disturb
      // the next.
      const TMaskTrials trials(bits, level, version);
      std::int32_t penalties[8];
      for (int mask = 0; mask < 8; ++mask) {
        TByteMatrix specified(n, n);
        TMatrixUtil().LayOutSymbol(bits, level, version, mask, specified);
        TByteMatrix fast(n, n);
        trials.LayOut(mask, fast);
        // The grids are compared before the penalties, so a later mismatch points to the scoring
        // and not to the layout.
        ASSERT_EQ(fast.Grid(), specified.Grid()) << "version " << version << " mask " << mask;
        penalties[mask] = TEncoder::MaskPenalty(specified);
        ASSERT_EQ(trials.MaskPenalty(mask), penalties[mask])
            << "version " << version << " mask " << mask;
      }
      TByteMatrix scratch(n, n);
      // The specified choice needs a matrix to lay its trials out in; the fast one works from what
      // it already holds.
      EXPECT_EQ(trials.PickMask(), TEncoder::PickMask(bits, level, version, scratch));
      // The penalties gathered above give a third answer. All three must also settle equal
      // penalties in the same way, or they could differ on a tie.
      EXPECT_EQ(trials.PickMask(), TEncoder::LowestPenaltyMask(penalties));
    }
  }
}

TEST(TMaskTrials, ScoreEachRuleAsTheRulesDoOnHandMadeSymbols) {
  // Symbols whose data make long runs, blocks and finder-like rows: all
  // light data, all dark data, and stripes.
  for (int version : {1, 5, 9}) {
    const int n = 4 * version + 17;
    const int codewords = MakeVersion(version)->CodewordCount();
    // 0xA5 is 10100101. 0x5D is 01011101, whose last seven bits have the 1:1:3:1:1 pattern of a
    // finder.
    for (std::uint32_t byte : {0x00u, 0xFFu, 0xA5u, 0x5Du}) {
      TBitArray bits;
      // The same byte fills the EC codewords too, so the pattern covers the whole encoding region
      // before masking.
      for (int i = 0; i < codewords; ++i) bits.PushBits(byte, 8);
      const TErrorCorrectionLevel level(TErrorCorrectionLevel::kM);
      const TMaskTrials trials(bits, level, version);
      for (int mask = 0; mask < 8; ++mask) {
        TByteMatrix specified(n, n);
        TMatrixUtil().LayOutSymbol(bits, level, version, mask, specified);
        EXPECT_EQ(trials.MaskPenalty(mask), TEncoder::MaskPenalty(specified))
            << "version " << version << " byte " << byte << " mask " << mask;
      }
    }
  }
}

}  // namespace
}  // namespace qr
