// The mask choice of TEncoder: the symbol laid out once, under the last
// mask, and the eight trials worked out from that layout on bit lines, each
// scored by the penalty rules until it can no longer be the lowest.
#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "qrcode/bit_lines.h"
#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"
#include "qrcode/penalty_rules.h"

namespace qr {

namespace {

// The mask the choice tries last, whose layout the scratch keeps.
constexpr std::int32_t kLastMask = 7;

// Where each mask's inversions differ from the last mask's, for a word of
// lines by its phase (a mask condition repeats every TMaskUtil::kPeriod
// lines): bit x of rows[m][p] for the cells of the row lines of a word of
// phase p, bit y of columns[m][p] likewise for the columns. With one line
// to a word, line i has phase i % kPeriod; with two, word i holds lines 2i
// and 2i + 1 of the phases 2 (i % 6) and one more.
template <int LinesPerWord>
struct TMaskChanges {
  static constexpr std::size_t kPhases = TMaskUtil::kPeriod / LinesPerWord;
  static_assert(kPhases * LinesPerWord == TMaskUtil::kPeriod);
  std::array<std::array<TWords, kPhases>, 8> rows{}, columns{};
};

template <int LinesPerWord>
constexpr TMaskChanges<LinesPerWord> kMaskChanges = [] {
  using Lines = TMatrixLines<LinesPerWord == 1 ? kMaxWords : 1, LinesPerWord>;
  const std::int32_t cells = std::min(Lines::kLineBits, kMaxSide);
  TMaskChanges<LinesPerWord> changes;
  for (std::size_t phase = 0; phase < changes.kPhases; ++phase) {
    for (std::int32_t j = 0; j < LinesPerWord; ++j) {
      const std::int32_t linePhase = LinesPerWord * static_cast<std::int32_t>(phase) + j;
      for (std::int32_t i = 0; i < cells; ++i) {
        const std::int32_t at = j * Lines::kLineBits + i;
        const std::uint64_t bit = std::uint64_t{1} << (at % 64);
        const auto word = static_cast<std::size_t>(at / 64);
        const bool lastInRow = TMaskUtil::MaskCondition(kLastMask, i, linePhase);
        const bool lastInColumn = TMaskUtil::MaskCondition(kLastMask, linePhase, i);
        for (std::size_t mask = 0; mask < 8; ++mask) {
          const auto m = static_cast<std::int32_t>(mask);
          if (TMaskUtil::MaskCondition(m, i, linePhase) != lastInRow) {
            changes.rows[mask][phase][word] |= bit;
          }
          if (TMaskUtil::MaskCondition(m, linePhase, i) != lastInColumn) {
            changes.columns[mask][phase][word] |= bit;
          }
        }
      }
    }
  }
  return changes;
}();

// The lines of the (square) symbol under `mask`, from those under the last
// mask: the two masks' difference over the encoding region.
template <int W, int LinesPerWord>
void ChangeMask(const TMatrixLines<W, LinesPerWord>& last,
                const TMatrixLines<W, LinesPerWord>& region, std::int32_t mask,
                TMatrixLines<W, LinesPerWord>& trial) {
  using TChanges = TMaskChanges<LinesPerWord>;
  const auto& rowChanges = kMaskChanges<LinesPerWord>.rows[static_cast<std::size_t>(mask)];
  const auto& columnChanges = kMaskChanges<LinesPerWord>.columns[static_cast<std::size_t>(mask)];
  const auto words = static_cast<std::size_t>(last.WordsFor(last.width));
  // The phase counted along rather than taken modulo: a division a word.
  for (std::size_t i = 0, phase = 0; i < words;
       ++i, phase = phase + 1 < TChanges::kPhases ? phase + 1 : 0) {
    trial.rows[i] = last.rows[i] ^ (region.rows[i] & TLine<W>::From(rowChanges[phase]));
    trial.columns[i] = last.columns[i] ^ (region.columns[i] & TLine<W>::From(columnChanges[phase]));
  }
}

// The eight trials on lines of the form of `region` and `last`, the lines
// of the encoding region and of the symbol under the last mask.
template <typename Lines>
std::int32_t PickMaskOnLines(const Lines& region, const Lines& last,
                             const TErrorCorrectionLevel& level) {
  const std::int32_t n = last.width;
  const TPenaltyRules<Lines> rules(n, n);
  // The format cells of every copy: a mask changes those of its bits that
  // differ from the last mask's.
  TCellPosition formatCells[15][2];
  for (std::int32_t k = 0; k < 15; ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      formatCells[k][copy] = TMatrixUtil::FormatInfoCell(k, copy, n);
    }
  }
  const std::uint32_t lastFormat = TMatrixUtil::FormatInfoWord(level, kLastMask);
  // A trial cut short keeps a score at or above the best before it, so
  // that the lowest score is still the first that is chosen.
  std::int32_t penalties[8];
  std::int32_t best = INT32_MAX;
  Lines trial = last;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    ChangeMask(last, region, mask, trial);
    const std::uint32_t formatChange = TMatrixUtil::FormatInfoWord(level, mask) ^ lastFormat;
    for (std::int32_t k = 0; k < 15; ++k) {
      if ((formatChange >> k & 1u) == 0) continue;
      for (const TCellPosition& cell : formatCells[k]) trial.FlipCell(cell.x, cell.y);
    }
    penalties[mask] = rules.PenaltyBelow(trial, best);
    best = std::min(best, penalties[mask]);
  }
  return TEncoder::LowestPenaltyMask(penalties);
}

}  // namespace

std::int32_t TEncoder::PickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                                std::int32_t version, TByteMatrix& scratch) {
  assert(version >= 1 && version <= 40);
  assert(scratch.Width() == 4 * version + 17 && scratch.Height() == scratch.Width());
  // One layout serves the eight trials: that of the last mask, which the
  // scratch is to keep. Every other mask's symbol differs from it in the
  // encoding region, by the two masks' difference, and in the format cells.
  TMatrixUtil builder;
  const TByteMatrix& laidOut = scratch;
  return InFormFor(scratch.Width(), [&](auto form) {
    typename decltype(form)::Type region, last;
    builder.LayOutAllButData(level, version, kLastMask, scratch);
    ReadLines(laidOut.Grid(), laidOut.Width(), 1, region);  // the unset cells
    builder.PlaceDataBits(dataBits, kLastMask, scratch);
    ReadLines(laidOut.Grid(), laidOut.Width(), 0, last);
    return PickMaskOnLines(region, last, level);
  });
}

std::int32_t TEncoder::LowestPenaltyMask(const std::int32_t (&penalties)[8]) {
  std::int32_t best = INT32_MAX;
  std::int32_t chosen = -1;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    if (penalties[mask] < best) {  // strictly: a tie keeps the lower mask
      best = penalties[mask];
      chosen = mask;
    }
  }
  return chosen;
}

}  // namespace qr
