#include "qrcode/mask_trials.h"

#include <array>
#include <cassert>

#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"

namespace qr {

namespace {

using TLine = TMaskTrials::TLine;

// Every mask repeats after 12 rows and 12 columns, so 12 lines of each
// describe it for any side: RowPattern[m][y % 12] has bit x where mask m
// inverts (x, y); ColumnPattern[m][x % 12] has bit y likewise.
struct MaskPatterns {
  std::array<std::array<TLine, 12>, 8> rows, columns;
};

const MaskPatterns& Patterns() {
  static const MaskPatterns patterns = [] {
    MaskPatterns p;
    for (int mask = 0; mask < 8; ++mask) {
      for (int phase = 0; phase < 12; ++phase) {
        for (int i = 0; i < TMaskTrials::kMaxSide; ++i) {
          p.rows[mask][phase][i] = TMaskUtil::MaskCondition(mask, i, phase);
          p.columns[mask][phase][i] = TMaskUtil::MaskCondition(mask, phase, i);
        }
      }
    }
    return p;
  }();
  return patterns;
}

std::int32_t Count(const TLine& line) { return static_cast<std::int32_t>(line.count()); }

}  // namespace

TMaskTrials::TMaskTrials(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                         std::int32_t version)
    : side_(4 * version + 17) {
  assert(side_ <= kMaxSide);
  level_.AssignFrom(level);
  const auto n = static_cast<std::size_t>(side_);
  base_.Rows.assign(n, TLine());
  base_.Columns.assign(n, TLine());
  region_ = base_;
  for (int k = 0; k <= 10; ++k) {
    for (std::int32_t x = 0; x + k < side_; ++x) valid_[k][static_cast<std::size_t>(x)] = true;
  }

  // Everything but the data, as the builder lays it out; the format cells
  // stay light here, each mask adds its own.
  TByteMatrix matrix(side_, side_);
  TMatrixUtil builder;
  builder.MarkAllUnset(matrix);
  builder.PlaceFunctionPatterns(version, matrix);
  builder.PlaceFormatInfo(level, 0, matrix);
  builder.PlaceVersionInfo(version, matrix);
  for (std::int32_t k = 0; k < 15; ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      const TCellPosition cell = FormatInfoCell(k, copy, side_);
      matrix.SetCell(cell.x, cell.y, 0);
    }
  }
  const auto set = [](TPlanes& planes, std::int32_t x, std::int32_t y) {
    planes.Rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
    planes.Columns[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = true;
  };
  for (std::int32_t y = 0; y < side_; ++y) {
    for (std::int32_t x = 0; x < side_; ++x) {
      if (matrix.Cell(x, y) == 1) set(base_, x, y);
    }
  }
  std::int32_t b = 0;
  ForEachDataCell(matrix, [&](std::int32_t x, std::int32_t y) {
    set(region_, x, y);
    if (b < dataBits.BitCount() && dataBits.BitAt(b++)) set(base_, x, y);
  });
}

TMaskTrials::TPlanes TMaskTrials::Masked(std::int32_t mask) const {
  const MaskPatterns& patterns = Patterns();
  TPlanes planes = base_;
  for (std::int32_t i = 0; i < side_; ++i) {
    const auto at = static_cast<std::size_t>(i);
    planes.Rows[at] ^= region_.Rows[at] & patterns.rows[mask][at % 12];
    planes.Columns[at] ^= region_.Columns[at] & patterns.columns[mask][at % 12];
  }
  TBitArray format;
  TMatrixUtil().FormatInfoBits(level_, mask, format);
  for (std::int32_t k = 0; k < 15; ++k) {
    if (!format.BitAt(14 - k)) continue;
    for (int copy = 0; copy < 2; ++copy) {
      const TCellPosition cell = FormatInfoCell(k, copy, side_);
      planes.Rows[static_cast<std::size_t>(cell.y)][static_cast<std::size_t>(cell.x)] = true;
      planes.Columns[static_cast<std::size_t>(cell.x)][static_cast<std::size_t>(cell.y)] = true;
    }
  }
  return planes;
}

std::int32_t TMaskTrials::Penalty(const TPlanes& planes) const {
  std::int32_t runs = 0, finders = 0, blocks = 0, dark = 0;
  // Lines of cells, bit x of a line being cell x along it.
  const auto scoreLine = [&](const TLine& line) {
    // Rule 1: E5 marks where five equal cells start; a run of L scores its
    // L - 4 windows of five, plus 2 where the run of windows begins.
    const TLine differs = (line ^ (line >> 1)) & valid_[1];
    const TLine equalFive = ~differs & ~(differs >> 1) & ~(differs >> 2) & ~(differs >> 3) & valid_[4];
    runs += Count(equalFive) + 2 * Count(equalFive & ~(equalFive << 1));
    // Rule 3: 1 0 1 1 1 0 1 from x, with four light cells after it inside
    // the symbol, or four before it.
    const TLine pattern = line & ~(line >> 1) & (line >> 2) & (line >> 3) & (line >> 4) &
                          ~(line >> 5) & (line >> 6) & valid_[6];
    const TLine lightAfter = ~(line >> 7) & ~(line >> 8) & ~(line >> 9) & ~(line >> 10) & valid_[10];
    const TLine lightBefore = ~(line << 1) & ~(line << 2) & ~(line << 3) & ~(line << 4) &
                              ~TLine(0xF);
    finders += 40 * Count(pattern & (lightAfter | lightBefore));
  };
  const auto n = static_cast<std::size_t>(side_);
  for (std::size_t i = 0; i < n; ++i) {
    scoreLine(planes.Rows[i]);
    scoreLine(planes.Columns[i]);
    dark += Count(planes.Rows[i]);
  }
  // Rule 2: a 2 x 2 block of one colour at x in rows y and y + 1.
  for (std::size_t y = 0; y + 1 < n; ++y) {
    const TLine& upper = planes.Rows[y];
    const TLine& lower = planes.Rows[y + 1];
    const TLine same = ~(upper ^ lower) & ~(upper ^ (upper >> 1)) & ~(lower ^ (lower >> 1)) & valid_[1];
    blocks += 3 * Count(same);
  }
  // Rule 4.
  const std::int64_t total = static_cast<std::int64_t>(side_) * side_;
  const std::int64_t off = 2 * static_cast<std::int64_t>(dark) - total;
  const auto balance = static_cast<std::int32_t>(10 * ((off < 0 ? -off : off) * 10 / total));
  return runs + blocks + finders + balance;
}

std::int32_t TMaskTrials::PickMask() const {
  std::int32_t penalties[8];
  for (std::int32_t mask = 0; mask < 8; ++mask) penalties[mask] = Penalty(Masked(mask));
  return TEncoder::LowestPenaltyMask(penalties);
}

void TMaskTrials::LayOut(std::int32_t mask, TByteMatrix& matrix) const {
  const TPlanes planes = Masked(mask);
  T2DByteArray& grid = matrix.Grid();
  for (std::int32_t y = 0; y < side_; ++y) {
    const TLine& row = planes.Rows[static_cast<std::size_t>(y)];
    std::vector<std::uint8_t>& cells = grid[static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < side_; ++x) cells[static_cast<std::size_t>(x)] = row[static_cast<std::size_t>(x)] ? 1 : 0;
  }
}

}  // namespace qr
