/*
 * Scores a symbol's matrix by the four mask penalty rules, reading single cells, and picks the
 * mask with the lowest sum. ReferencePickMask lays out each mask through TMatrixUtil and scores it
 * with ReferenceMaskPenalty, which adds up the separate rules. ReferenceLayOutSymbol stands apart
 * from that path: it places the data bits itself, as a second way to the same layout.
 */
#include "tests/qrcode/reference_mask_choice.h"

#include <climits>
#include <cstdlib>

#include "qrcode/matrix_util.h"

namespace qr::test_support {

void ReferenceLayOutSymbol(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                           std::int32_t version, std::int32_t mask, TByteMatrix& matrix) {
  TMatrixUtil().LayOutAllButData(level, version, mask, matrix);
  const std::int32_t n = matrix.Width();
  std::int32_t b = 0;
  const auto place = [&](std::int32_t x, std::int32_t y) {
    // Cells still at -1 are free for data; the others hold function patterns and are skipped
    // without using up a bit.
    if (matrix.Cell(x, y) != -1) return;
    // Cells left over after the last data bit take 0, and are masked like the rest.
    bool bit = b < dataBits.BitCount() && dataBits.BitAt(b);
    if (b < dataBits.BitCount()) ++b;
    if (TMaskUtil::MaskCondition(mask, x, y)) bit = !bit;
    matrix.SetCell(x, y, bit);
  };
  std::int32_t direction = -1;
  std::int32_t y = n - 1;
  for (std::int32_t x = n - 1; x > 0; x -= 2) {
    // Column 6 is the vertical timing pattern, so the pairs shift left by one there. For n = 21
    // they start at 20, 18, ..., 8, then 5, 3 and 1.
    if (x == 6) x = 5;
    for (; y >= 0 && y < n; y += direction) {
      place(x, y);
      place(x - 1, y);
    }
    direction = -direction;
    // The loop leaves y one step outside the matrix, at -1 or n; this steps back in for the next
    // pair, in the opposite direction.
    y += direction;
  }
}

std::int32_t ReferenceRunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction) {
  const auto grid = matrix.Grid();
  const bool rows = direction == TLineDirection::kRows;
  const std::int32_t lines = rows ? matrix.Height() : matrix.Width();
  const std::int32_t length = rows ? matrix.Width() : matrix.Height();
  std::int32_t score = 0;
  for (std::int32_t line = 0; line < lines; ++line) {
    std::int32_t run = 0;
    std::uint8_t previous = 0;
    for (std::int32_t i = 0; i < length; ++i) {
      const std::uint8_t cell = rows ? grid[line][i] : grid[i][line];
      run = (i > 0 && cell == previous) ? run + 1 : 1;
      previous = cell;
      // The fifth cell brings 3 and each further one 1, so a run of 7 scores 3 + 1 + 1 = 5.
      if (run == 5) {
        score += 3;
      } else if (run > 5) {
        score += 1;
      }
    }
  }
  return score;
}

std::int32_t ReferenceBlockPenalty(const TByteMatrix& matrix) {
  const auto grid = matrix.Grid();
  std::int32_t score = 0;
  // Stopping one short keeps the 2 x 2 inside. Blocks may overlap: a 3 x 3 of one colour holds
  // four and scores 12.
  for (std::int32_t y = 0; y + 1 < matrix.Height(); ++y) {
    for (std::int32_t x = 0; x + 1 < matrix.Width(); ++x) {
      const std::uint8_t cell = grid[y][x];
      if (cell == grid[y][x + 1] && cell == grid[y + 1][x] && cell == grid[y + 1][x + 1]) {
        score += 3;
      }
    }
  }
  return score;
}

std::int32_t ReferenceFinderLikePenalty(const TByteMatrix& matrix) {
  static constexpr std::uint8_t kFinderLike[7] = {1, 0, 1, 1, 1, 0, 1};
  const auto grid = matrix.Grid();
  const std::int32_t width = matrix.Width(), height = matrix.Height();
  // The cell i steps along the row or column from (x, y). Nothing is checked here, so callers must
  // make sure the offset, which may be negative, stays inside.
  const auto at = [&](bool row, std::int32_t x, std::int32_t y, std::int32_t i) {
    return row ? grid[y][x + i] : grid[y + i][x];
  };
  const auto lightRun = [&](bool row, std::int32_t x, std::int32_t y, std::int32_t from) {
    for (std::int32_t i = from; i < from + 4; ++i) {
      if (at(row, x, y, i) != 0) return false;
    }
    return true;
  };
  std::int32_t score = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      for (const bool row : {true, false}) {
        const std::int32_t start = row ? x : y;
        const std::int32_t extent = row ? width : height;
        if (start + 6 >= extent) continue;
        bool matches = true;
        for (std::int32_t i = 0; i < 7 && matches; ++i) {
          matches = at(row, x, y, i) == kFinderLike[i];
        }
        if (!matches) continue;
        // The light cells lie at offsets 7 to 10 or -4 to -1. Each bound is tested before lightRun
        // reads, and the || makes a pattern with light on both sides count once.
        if ((start + 10 < extent && lightRun(row, x, y, 7)) ||
            (start >= 4 && lightRun(row, x, y, -4))) {
          score += 40;
        }
      }
    }
  }
  return score;
}

std::int32_t ReferenceBalancePenalty(const TByteMatrix& matrix) {
  const auto grid = matrix.Grid();
  std::int64_t dark = 0;
  for (std::size_t y = 0; y < grid.size(); ++y) {
    for (std::uint8_t cell : grid[y]) dark += cell == 1;
  }
  const std::int64_t total = static_cast<std::int64_t>(matrix.Width()) * matrix.Height();
  // Whole steps of 5% away from half, rounded down: |dark / total - 1/2| * 20 without fractions.
  // With 44 dark of 100 that is 12 * 10 / 100 = 1 step, a score of 10.
  const std::int64_t steps = std::llabs(2 * dark - total) * 10 / total;
  return static_cast<std::int32_t>(10 * steps);
}

std::int32_t ReferenceMaskPenalty(const TByteMatrix& matrix) {
  return ReferenceRunPenaltyLines(matrix, TLineDirection::kRows) +
         ReferenceRunPenaltyLines(matrix, TLineDirection::kColumns) +
         ReferenceBlockPenalty(matrix) + ReferenceFinderLikePenalty(matrix) +
         ReferenceBalancePenalty(matrix);
}

std::int32_t ReferencePickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                               std::int32_t version, TByteMatrix& scratch,
                               std::int32_t (&penalties)[8]) {
  std::int32_t best = INT32_MAX;
  std::int32_t chosen = -1;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    TMatrixUtil builder;
    // Each layout replaces the one before, so at the end scratch holds mask 7, whichever mask is
    // returned.
    builder.LayOutSymbol(dataBits, level, version, mask, scratch);
    penalties[mask] = ReferenceMaskPenalty(scratch);
    // Strictly less, so the lower mask number wins a tie.
    if (penalties[mask] < best) {
      best = penalties[mask];
      chosen = mask;
    }
  }
  return chosen;
}

}  // namespace qr::test_support
