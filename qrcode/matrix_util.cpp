#include "qrcode/matrix_util.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <span>

namespace qr {

namespace {

constexpr std::uint8_t kFinderPattern[7][7] = {
    {1, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 1, 0, 1}, {1, 0, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1},
};
constexpr std::uint8_t kAlignmentPattern[5][5] = {
    {1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1},
};
constexpr std::uint8_t kRowSeparator[1][8] = {{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr std::uint8_t kColumnSeparator[7][1] = {{0}, {0}, {0}, {0}, {0}, {0}, {0}};

// Row/column coordinates of the alignment pattern centres, ISO/IEC 18004
// Annex E table E.1, versions 1 to 40.
constexpr std::int32_t kAlignmentCentres[40][7] = {
    {-1, -1, -1, -1, -1, -1, -1},   {6, 18, -1, -1, -1, -1, -1},    {6, 22, -1, -1, -1, -1, -1},
    {6, 26, -1, -1, -1, -1, -1},    {6, 30, -1, -1, -1, -1, -1},    {6, 34, -1, -1, -1, -1, -1},
    {6, 22, 38, -1, -1, -1, -1},    {6, 24, 42, -1, -1, -1, -1},    {6, 26, 46, -1, -1, -1, -1},
    {6, 28, 50, -1, -1, -1, -1},    {6, 30, 54, -1, -1, -1, -1},    {6, 32, 58, -1, -1, -1, -1},
    {6, 34, 62, -1, -1, -1, -1},    {6, 26, 46, 66, -1, -1, -1},    {6, 26, 48, 70, -1, -1, -1},
    {6, 26, 50, 74, -1, -1, -1},    {6, 30, 54, 78, -1, -1, -1},    {6, 30, 56, 82, -1, -1, -1},
    {6, 30, 58, 86, -1, -1, -1},    {6, 34, 62, 90, -1, -1, -1},    {6, 28, 50, 72, 94, -1, -1},
    {6, 26, 50, 74, 98, -1, -1},    {6, 30, 54, 78, 102, -1, -1},   {6, 28, 54, 80, 106, -1, -1},
    {6, 32, 58, 84, 110, -1, -1},   {6, 30, 58, 86, 114, -1, -1},   {6, 34, 62, 90, 118, -1, -1},
    {6, 26, 50, 74, 98, 122, -1},   {6, 30, 54, 78, 102, 126, -1},  {6, 26, 52, 78, 104, 130, -1},
    {6, 30, 56, 82, 108, 134, -1},  {6, 34, 60, 86, 112, 138, -1},  {6, 30, 58, 86, 114, 142, -1},
    {6, 34, 62, 90, 118, 146, -1},  {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158}, {6, 32, 58, 84, 110, 136, 162}, {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// Positions (x, y) of the first copy of format bits 0 to 14.
constexpr std::int32_t kFormatInfoPositions[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

// Where each mask inverts, by column phase and row phase: the conditions
// of TMaskUtil read once per cell from here instead of worked out.
constexpr auto kMaskCells = [] {
  constexpr auto kPeriod = static_cast<std::size_t>(TMaskUtil::kPeriod);
  std::array<std::array<std::array<std::uint8_t, kPeriod>, kPeriod>, 8> cells{};
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    for (std::int32_t x = 0; x < TMaskUtil::kPeriod; ++x) {
      for (std::int32_t y = 0; y < TMaskUtil::kPeriod; ++y) {
        cells[static_cast<std::size_t>(mask)][static_cast<std::size_t>(x)]
             [static_cast<std::size_t>(y)] = TMaskUtil::MaskCondition(mask, x, y) ? 1 : 0;
      }
    }
  }
  return cells;
}();

// Two cells side by side, read or written as one 16-bit word: the left
// cell at the lower address.
constexpr std::uint16_t CellPair(std::uint8_t left, std::uint8_t right) {
  return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(left | right << 8)
                                                    : static_cast<std::uint16_t>(left << 8 | right);
}

constexpr std::uint16_t kBothUnset = CellPair(TByteMatrix::kUnset, TByteMatrix::kUnset);

// The pair for the next two bits b: the first (bit 0) goes right.
constexpr std::array<std::uint16_t, 4> kSpreadPair = {CellPair(0, 0), CellPair(0, 1),
                                                      CellPair(1, 0), CellPair(1, 1)};

// The mask conditions of a pair of cells by the right cell's column phase
// and the row phase.
constexpr auto kMaskPairs = [] {
  constexpr auto kPeriod = static_cast<std::size_t>(TMaskUtil::kPeriod);
  std::array<std::array<std::array<std::uint16_t, kPeriod>, kPeriod>, 8> pairs{};
  for (std::size_t mask = 0; mask < 8; ++mask) {
    for (std::size_t right = 0; right < kPeriod; ++right) {
      const std::size_t left = (right + kPeriod - 1) % kPeriod;
      for (std::size_t y = 0; y < kPeriod; ++y) {
        pairs[mask][right][y] = CellPair(kMaskCells[mask][left][y], kMaskCells[mask][right][y]);
      }
    }
  }
  return pairs;
}();

static_assert(
    [] {
      for (std::int32_t mask = 0; mask < 8; ++mask) {
        for (std::int32_t y = 0; y < 177; ++y) {
          for (std::int32_t x = 0; x < 177; ++x) {
            if (TMaskUtil::MaskCondition(mask, x, y) !=
                TMaskUtil::MaskCondition(mask, x % TMaskUtil::kPeriod, y % TMaskUtil::kPeriod)) {
              return false;
            }
          }
        }
      }
      return true;
    }(),
    "every mask condition repeats after kPeriod columns and rows");

}  // namespace

TCellPosition TMatrixUtil::FormatInfoCell(std::int32_t k, int copy, std::int32_t n) {
  assert(k >= 0 && k < 15);
  if (copy == 0) return {kFormatInfoPositions[k][0], kFormatInfoPositions[k][1]};
  // Bits 0 .. 7 run leftwards along row 8 from the right edge, bits 8 .. 14
  // down column 8 from row n - 7.
  return k <= 7 ? TCellPosition{n - 1 - k, 8} : TCellPosition{8, n - 15 + k};
}

const std::int32_t* AlignmentCentres(std::int32_t version) {
  assert(version >= 1 && version <= 40);
  return kAlignmentCentres[version - 1];
}

void TMatrixUtil::LayOutSymbol(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                               std::int32_t version, std::int32_t mask, TByteMatrix& matrix) {
  LayOutAllButData(level, version, mask, matrix);
  PlaceDataBits(dataBits, mask, matrix);
}

void TMatrixUtil::LayOutAllButData(const TErrorCorrectionLevel& level, std::int32_t version,
                                   std::int32_t mask, TByteMatrix& matrix) {
  MarkAllUnset(matrix);
  PlaceFunctionPatterns(version, matrix);
  PlaceFormatInfo(level, mask, matrix);
  PlaceVersionInfo(version, matrix);
}

void TMatrixUtil::MarkAllUnset(TByteMatrix& matrix) { matrix.Fill(TByteMatrix::kUnset); }

void TMatrixUtil::PlaceFunctionPatterns(std::int32_t version, TByteMatrix& matrix) {
  PlaceFindersAndSeparators(matrix);
  PlaceDarkModule(matrix);
  PlaceAlignmentPatterns(version, matrix);
  PlaceTimingPatterns(matrix);
}

template <std::size_t Rows, std::size_t Columns>
void TMatrixUtil::PlacePattern(const std::uint8_t (&pattern)[Rows][Columns], std::int32_t x,
                               std::int32_t y, TByteMatrix& matrix) {
  assert(x >= 0 && y >= 0 && x + static_cast<std::int32_t>(Columns) <= matrix.Width() &&
         y + static_cast<std::int32_t>(Rows) <= matrix.Height());
  const T2DByteArray grid = matrix.Grid();
  const auto left = static_cast<std::size_t>(x);
  const auto top = static_cast<std::size_t>(y);
  // Where every target cell is unset, the rows go in whole; otherwise cell
  // by cell up to the first one that is set.
  bool allUnset = true;
  for (std::size_t row = 0; row < Rows && allUnset; ++row) {
    const std::span<std::uint8_t> cells = grid[top + row].subspan(left, Columns);
    allUnset = std::all_of(cells.begin(), cells.end(),
                           [](std::uint8_t cell) { return cell == TByteMatrix::kUnset; });
  }
  if (allUnset) {
    for (std::size_t row = 0; row < Rows; ++row) {
      std::copy(pattern[row], pattern[row] + Columns,
                grid[top + row].begin() + static_cast<std::ptrdiff_t>(left));
    }
    return;
  }
  for (std::size_t row = 0; row < Rows; ++row) {
    for (std::size_t column = 0; column < Columns; ++column) {
      const auto cx = x + static_cast<std::int32_t>(column);
      const auto cy = y + static_cast<std::int32_t>(row);
      if (!IsUnset(matrix.Cell(cx, cy))) {
        Failed = true;
        return;
      }
      matrix.SetCell(cx, cy, static_cast<int>(pattern[row][column]));
    }
  }
}

void TMatrixUtil::PlaceFinderPattern(std::int32_t x, std::int32_t y, TByteMatrix& matrix) {
  PlacePattern(kFinderPattern, x, y, matrix);
}
void TMatrixUtil::PlaceAlignmentPattern(std::int32_t x, std::int32_t y, TByteMatrix& matrix) {
  PlacePattern(kAlignmentPattern, x, y, matrix);
}
void TMatrixUtil::PlaceRowSeparator(std::int32_t x, std::int32_t y, TByteMatrix& matrix) {
  PlacePattern(kRowSeparator, x, y, matrix);
}
void TMatrixUtil::PlaceColumnSeparator(std::int32_t x, std::int32_t y, TByteMatrix& matrix) {
  PlacePattern(kColumnSeparator, x, y, matrix);
}

void TMatrixUtil::PlaceFindersAndSeparators(TByteMatrix& matrix) {
  const std::int32_t n = matrix.Width();
  PlaceFinderPattern(0, 0, matrix);
  PlaceFinderPattern(n - 7, 0, matrix);
  PlaceFinderPattern(0, n - 7, matrix);
  PlaceRowSeparator(0, 7, matrix);
  PlaceRowSeparator(n - 8, 7, matrix);
  PlaceRowSeparator(0, n - 8, matrix);
  PlaceColumnSeparator(7, 0, matrix);
  PlaceColumnSeparator(n - 8, 0, matrix);
  PlaceColumnSeparator(7, n - 7, matrix);
}

void TMatrixUtil::PlaceDarkModule(TByteMatrix& matrix) {
  const std::int32_t y = matrix.Height() - 8;
  if (matrix.Cell(8, y) == 0) {
    Failed = true;
    return;
  }
  matrix.SetCell(8, y, 1);
}

void TMatrixUtil::PlaceAlignmentPatterns(std::int32_t version, TByteMatrix& matrix) {
  if (version < 2) return;
  const std::int32_t* centres = AlignmentCentres(version);
  for (int i = 0; i < 7 && centres[i] >= 0; ++i) {
    for (int j = 0; j < 7 && centres[j] >= 0; ++j) {
      const std::int32_t y = centres[i], x = centres[j];
      // Centres on the finder patterns are skipped: their cells are set.
      if (IsUnset(matrix.Cell(x, y))) PlaceAlignmentPattern(x - 2, y - 2, matrix);
    }
  }
}

void TMatrixUtil::PlaceTimingPatterns(TByteMatrix& matrix) {
  const std::int32_t n = matrix.Width();
  for (std::int32_t i = 8; i <= n - 9; ++i) {
    const int value = i % 2 == 0 ? 1 : 0;
    if (IsUnset(matrix.Cell(i, 6))) matrix.SetCell(i, 6, value);
    if (IsUnset(matrix.Cell(6, i))) matrix.SetCell(6, i, value);
  }
}

std::int32_t TMatrixUtil::SignificantBits(std::uint32_t value) {
  return static_cast<std::int32_t>(std::bit_width(value));
}

std::uint32_t TMatrixUtil::BchRemainder(std::uint32_t value, std::uint32_t generator) {
  const std::int32_t c = SignificantBits(generator);
  value <<= c - 1;
  while (SignificantBits(value) >= c) value ^= generator << (SignificantBits(value) - c);
  return value;
}

std::uint32_t TMatrixUtil::FormatInfoWord(const TErrorCorrectionLevel& level, std::int32_t mask) {
  const auto v = static_cast<std::uint32_t>(level.Indicator << 3 | mask);
  return (v << 10 | BchRemainder(v, kFormatInfoGenerator)) ^
         static_cast<std::uint32_t>(kFormatInfoMask);
}

void TMatrixUtil::FormatInfoBits(const TErrorCorrectionLevel& level, std::int32_t mask,
                                 TBitArray& bits) {
  bits.PushBits(FormatInfoWord(level, mask), 15);
  if (bits.BitCount() != 15) Failed = true;
}

void TMatrixUtil::VersionInfoBits(std::int32_t version, TBitArray& bits) {
  bits.PushBits(static_cast<std::uint32_t>(version), 6);
  bits.PushBits(BchRemainder(static_cast<std::uint32_t>(version), kVersionInfoGenerator), 12);
  if (bits.BitCount() != 18) Failed = true;
}

void TMatrixUtil::PlaceFormatInfo(const TErrorCorrectionLevel& level, std::int32_t mask,
                                  TByteMatrix& matrix) {
  const std::uint32_t word = FormatInfoWord(level, mask);
  const std::int32_t n = matrix.Width();
  for (std::int32_t k = 0; k < 15; ++k) {
    const bool bit = (word >> k & 1u) != 0;
    for (int copy = 0; copy < 2; ++copy) {
      const TCellPosition cell = FormatInfoCell(k, copy, n);
      matrix.SetCell(cell.x, cell.y, bit);
    }
  }
}

void TMatrixUtil::PlaceVersionInfo(std::int32_t version, TByteMatrix& matrix) {
  if (version < 7) return;
  TBitArray bits;
  VersionInfoBits(version, bits);
  const std::int32_t n = matrix.Width();
  for (std::int32_t k = 0; k < 18; ++k) {
    const bool bit = bits.BitAt(17 - k);  // version bit k, of value 2^k
    matrix.SetCell(k / 3, n - 11 + k % 3, bit);
    matrix.SetCell(n - 11 + k % 3, k / 3, bit);
  }
}

void TMatrixUtil::PlaceDataBits(const TBitArray& dataBits, std::int32_t mask, TByteMatrix& matrix) {
  assert(mask >= 0 && mask < 8 && matrix.Width() == matrix.Height());
  const std::int32_t n = matrix.Width();
  assert(n <= 177);

  // The bits wait in a local word, the next one lowest, topped up from the
  // array whenever fewer than two are left: the stores into the cells then
  // leave the reading alone. Past the data the word fills with 0, the
  // remainder bits.
  std::uint64_t pending = 0;
  int pendingCount = 0;
  std::int32_t taken = 0;  // bits moved into `pending` so far
  const auto topUp = [&] {
    pending |= dataBits.BitWindow(taken) << pendingCount;
    taken += 64 - pendingCount;
    pendingCount = 64;
  };
  const auto place = [&](std::uint8_t& cell, std::uint8_t inverted) {
    if (cell != TByteMatrix::kUnset) return;
    cell = static_cast<std::uint8_t>(pending & 1) ^ inverted;
    pending >>= 1;
    --pendingCount;
  };

  const auto& maskCells = kMaskCells[static_cast<std::size_t>(mask)];
  std::array<std::uint8_t, 177> phaseOfRow;
  for (std::int32_t y = 0; y < n; ++y) {
    phaseOfRow[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(y % TMaskUtil::kPeriod);
  }
  // Two-column strips from the right edge, up and down in turn, stepping
  // over the vertical timing column; in each row the right cell first.
  std::uint8_t* const cells = matrix.Grid()[0].data();  // row after row
  std::int32_t direction = -1;
  std::int32_t y = n - 1;
  for (std::int32_t x = n - 1; x > 0; x -= 2) {
    if (x == 6) x = 5;
    const auto right = static_cast<std::size_t>(x), left = right - 1;
    // The strip's two cells by row phase, one at a time and both together.
    const auto& invertRight = maskCells[right % TMaskUtil::kPeriod];
    const auto& invertLeft = maskCells[left % TMaskUtil::kPeriod];
    const auto& invertPair = kMaskPairs[static_cast<std::size_t>(mask)][right % TMaskUtil::kPeriod];
    // Integer offsets, not pointers: the strip's last step goes past the rows.
    std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * n + static_cast<std::ptrdiff_t>(left);
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(direction) * n;
    for (std::int32_t step = 0; step < n; ++step, y += direction, offset += rowStep) {
      std::uint8_t* const row = cells + offset;
      const std::size_t phase = phaseOfRow[static_cast<std::size_t>(y)];
      if (pendingCount < 2) topUp();
      std::uint16_t pair;
      std::memcpy(&pair, row, 2);
      if (pair == kBothUnset) {
        // Most rows of a strip: both cells take data, the first bit the
        // right cell.
        const std::uint16_t bits = kSpreadPair[pending & 3] ^ invertPair[phase];
        std::memcpy(row, &bits, 2);
        pending >>= 2;
        pendingCount -= 2;
      } else {
        place(row[1], invertRight[phase]);
        place(row[0], invertLeft[phase]);
      }
    }
    direction = -direction;
    y += direction;  // back onto the edge row
  }
  // Every bit moved out of `pending` went into a cell of the region.
  const std::int32_t placed = taken - pendingCount;
  if (placed < dataBits.BitCount()) Failed = true;  // data bits left without a cell
}

}  // namespace qr
