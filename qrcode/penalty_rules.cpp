// The penalty rules of TEncoder on a matrix: its cells read into bit lines
// of the form its extent takes, then scored there.
#include "qrcode/penalty_rules.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "qrcode/bit_lines.h"
#include "qrcode/encoder.h"

namespace qr {

namespace {

[[maybe_unused]] bool EveryCellLightOrDark(TMatrixRows<const std::uint8_t> grid) {
  for (std::size_t y = 0; y < grid.size(); ++y) {
    for (std::uint8_t cell : grid[y]) {
      if (cell > 1) return false;
    }
  }
  return true;
}

// Scores a matrix by score(rules, lines). A matrix to be scored is a
// laid-out symbol or a part of one: 1 to 177 cells each way, every cell 0
// or 1.
template <typename Score>
std::int32_t ScoreMatrix(const TByteMatrix& matrix, Score score) {
  assert(EveryCellLightOrDark(matrix.Grid()));
  return InFormFor(std::max(matrix.Width(), matrix.Height()), [&](auto form) {
    using Lines = typename decltype(form)::Type;
    Lines lines;
    ReadLines(matrix.Grid(), matrix.Width(), 0, lines);
    return score(TPenaltyRules<Lines>(matrix.Width(), matrix.Height()), lines);
  });
}

}  // namespace

std::int32_t TEncoder::RunPenalty(const TByteMatrix& matrix) {
  return RunPenaltyLines(matrix, TLineDirection::kRows) +
         RunPenaltyLines(matrix, TLineDirection::kColumns);
}

std::int32_t TEncoder::RunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction) {
  return ScoreMatrix(matrix, [direction](const auto& rules, const auto& lines) {
    return rules.RunPoints(lines, direction);
  });
}

std::int32_t TEncoder::BlockPenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix,
                     [](const auto& rules, const auto& lines) { return rules.BlockPoints(lines); });
}

std::int32_t TEncoder::FinderLikePenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& rules, const auto& lines) {
    return rules.FinderLikePoints(lines, TLineDirection::kRows) +
           rules.FinderLikePoints(lines, TLineDirection::kColumns);
  });
}

std::int32_t TEncoder::BalancePenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(
      matrix, [](const auto& rules, const auto& lines) { return rules.BalancePoints(lines); });
}

std::int32_t TEncoder::MaskPenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix,
                     [](const auto& rules, const auto& lines) { return rules.Penalty(lines); });
}

}  // namespace qr
