// The mask penalty rules and the mask choice of TEncoder. The rules read a
// matrix as bit lines, its rows and its columns, and score every cell of a
// line at once with shifts and masks. The mask choice lays the symbol out
// once and works the eight trials out from that layout on the lines.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"

namespace qr {

namespace {

constexpr std::int32_t kMaxSide = 177;  // the side of a version 40 symbol
constexpr int kMaxWords = 3;            // 64-bit words for a line of kMaxSide cells
static_assert(64 * kMaxWords >= kMaxSide);

using TWords = std::array<std::uint64_t, kMaxWords>;

// A line of up to 64 * W cells: bit x of word x / 64 is cell x, set for
// dark. Cells past the line's length are light.
template <int W>
struct TLine {
  std::uint64_t w[W];

  static TLine From(const TWords& words) {
    TLine line;
    for (int i = 0; i < W; ++i) line.w[i] = words[static_cast<std::size_t>(i)];
    return line;
  }
  // The first n bits set; none for n <= 0.
  static TLine Ones(std::int32_t n) {
    TLine line;
    for (int i = 0; i < W; ++i) {
      const std::int32_t bits = n - 64 * i;
      line.w[i] = bits >= 64 ? ~std::uint64_t{0} : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
    }
    return line;
  }
  TLine operator&(const TLine& o) const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] & o.w[i];
    return r;
  }
  TLine operator|(const TLine& o) const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] | o.w[i];
    return r;
  }
  TLine operator^(const TLine& o) const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] ^ o.w[i];
    return r;
  }
  TLine operator~() const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = ~w[i];
    return r;
  }
  // Bit x becomes cell x + k (k from 1 to 63): light past the end.
  TLine Next(int k) const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] >> k | (i + 1 < W ? w[i + 1] << (64 - k) : 0);
    return r;
  }
  // Bit x becomes cell x - k (k from 1 to 63): light before the start.
  TLine Previous(int k) const {
    TLine r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] << k | (i > 0 ? w[i - 1] >> (64 - k) : 0);
    return r;
  }
  bool Any() const {
    std::uint64_t any = 0;
    for (int i = 0; i < W; ++i) any |= w[i];
    return any != 0;
  }
  std::int32_t Count() const {
    std::int32_t count = 0;
    for (int i = 0; i < W; ++i) {
      // Counted by halves, quarters and bytes rather than with a processor
      // instruction that not every x86-64 has.
      std::uint64_t v = w[i];
      v = v - ((v >> 1) & 0x5555555555555555ULL);
      v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
      v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
      count += static_cast<std::int32_t>((v * 0x0101010101010101ULL) >> 56);
    }
    return count;
  }
  void Flip(std::int32_t x) { w[x / 64] ^= std::uint64_t{1} << (x % 64); }
};

// A matrix as lines: bit x of Rows[y] and bit y of Columns[x] are cell
// (x, y). Room for 64 * W lines each way, so that the rows turn into the
// columns in whole 64 x 64 blocks; the lines past the extents stay light.
template <int W>
struct TMatrixLines {
  std::int32_t width = 0, height = 0;
  std::array<TLine<W>, 64 * W> rows{}, columns{};
};

// a[r] bit c and a[c] bit r trade places for r, c below `size` (32 or
// 64): a block of bits turned about its diagonal by swapping ever smaller
// off-diagonal blocks. Below 32 the high bits and a[32 ..] are left alone.
void Transpose(std::uint64_t (&a)[64], int size) {
  std::uint64_t m = size == 64 ? 0x00000000FFFFFFFFULL : 0x0000FFFF0000FFFFULL;
  for (int j = size / 2; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < size; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

template <int W>
void ColumnsFromRows(TMatrixLines<W>& lines) {
  // Lines of up to 32 cells turn in one 32 x 32 block.
  const int size = W == 1 && std::max(lines.width, lines.height) <= 32 ? 32 : 64;
  std::uint64_t block[64];
  for (int bi = 0; bi < W; ++bi) {
    for (int bj = 0; bj < W; ++bj) {
      for (int r = 0; r < size; ++r) {
        block[r] = lines.rows[static_cast<std::size_t>(64 * bi + r)].w[bj];
      }
      Transpose(block, size);
      for (int c = 0; c < size; ++c) {
        lines.columns[static_cast<std::size_t>(64 * bj + c)].w[bi] = block[c];
      }
    }
  }
}

// The chosen bit of eight cells, cell i as bit i: gathered by one
// multiplication whose partial products never overlap.
inline std::uint64_t EightCells(const std::uint8_t* cells, int bit) {
  std::uint64_t bytes = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, cells, 8);
  } else {
    for (int i = 7; i >= 0; --i) bytes = bytes << 8 | cells[i];
  }
  return (((bytes >> bit) & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56;
}

// The lines of the cells that have bit `bit` of their value set: bit 0 for
// the dark cells of a matrix of 0 and 1, bit 1 for the unset cells (255)
// of one that also holds unset cells.
template <int W>
void ReadLines(TMatrixRows<const std::uint8_t> grid, std::int32_t width, int bit,
               TMatrixLines<W>& lines) {
  lines.width = width;
  lines.height = static_cast<std::int32_t>(grid.size());
  for (std::size_t y = 0; y < grid.size(); ++y) {
    const std::uint8_t* const row = grid[y].data();
    TLine<W>& line = lines.rows[y];
    std::int32_t x = 0;
    for (; x + 8 <= width; x += 8) line.w[x / 64] |= EightCells(row + x, bit) << (x % 64);
    if (x == width) continue;
    if (width >= 8) {
      // The last cells: the eight that end the row, those already read
      // shifted out.
      const std::uint64_t last = EightCells(row + width - 8, bit) >> (8 - (width - x));
      line.w[x / 64] |= last << (x % 64);
    } else {
      for (; x < width; ++x) {
        if ((row[x] >> bit) & 1) line.Flip(x);
      }
    }
  }
  ColumnsFromRows(lines);
}

// Rule 1 over `count` lines of `length` cells.
template <int W>
std::int32_t RunPoints(const TLine<W>* lines, std::int32_t count, std::int32_t length) {
  const TLine<W> valid1 = TLine<W>::Ones(length - 1), valid4 = TLine<W>::Ones(length - 4);
  std::int32_t points = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const TLine<W>& line = lines[i];
    // Bit x of `five` where cells x .. x + 4 are equal: a run of L scores
    // its L - 4 windows of five, and 2 more where the first of them begins.
    const TLine<W> differs = (line ^ line.Next(1)) & valid1;
    const TLine<W> five = ~(differs | differs.Next(1) | differs.Next(2) | differs.Next(3)) & valid4;
    points += five.Count() + 2 * (five & ~five.Previous(1)).Count();
  }
  return points;
}

// Rule 2 over the rows.
template <int W>
std::int32_t BlockPoints(const TMatrixLines<W>& lines) {
  const TLine<W> valid1 = TLine<W>::Ones(lines.width - 1);
  std::int32_t points = 0;
  for (std::int32_t y = 0; y + 1 < lines.height; ++y) {
    const TLine<W>& upper = lines.rows[static_cast<std::size_t>(y)];
    const TLine<W>& lower = lines.rows[static_cast<std::size_t>(y + 1)];
    const TLine<W> unequal = (upper ^ lower) | (upper ^ upper.Next(1)) | (lower ^ lower.Next(1));
    points += 3 * (~unequal & valid1).Count();
  }
  return points;
}

// Rule 3 over `count` lines of `length` cells.
template <int W>
std::int32_t FinderLikePoints(const TLine<W>* lines, std::int32_t count, std::int32_t length) {
  const TLine<W> valid6 = TLine<W>::Ones(length - 6), valid10 = TLine<W>::Ones(length - 10);
  const TLine<W> fromFour = ~TLine<W>::Ones(4);
  std::int32_t points = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const TLine<W>& line = lines[i];
    // Bit x where cells x .. x + 6 read 1 0 1 1 1 0 1.
    const TLine<W> pattern = line & ~line.Next(1) & line.Next(2) & line.Next(3) & line.Next(4) &
                             ~line.Next(5) & line.Next(6) & valid6;
    if (!pattern.Any()) continue;
    // Bit x of `dark4` where one of cells x .. x + 3 is dark. The four
    // light cells must lie inside the line: after it when x + 10 is, or
    // else before it when x - 4 is; both sides still score once.
    const TLine<W> dark4 = line | line.Next(1) | line.Next(2) | line.Next(3);
    const TLine<W> lightAfter = ~dark4.Next(7) & valid10;
    const TLine<W> lightBefore = ~dark4.Previous(4) & fromFour;
    points += 40 * (pattern & (lightAfter | lightBefore)).Count();
  }
  return points;
}

// Rule 4.
template <int W>
std::int32_t BalancePoints(const TMatrixLines<W>& lines) {
  std::int64_t dark = 0;
  for (std::int32_t y = 0; y < lines.height; ++y) {
    dark += lines.rows[static_cast<std::size_t>(y)].Count();
  }
  const std::int64_t total = static_cast<std::int64_t>(lines.width) * lines.height;
  const std::int64_t off = 2 * dark - total;
  return static_cast<std::int32_t>(10 * ((off < 0 ? -off : off) * 10 / total));
}

template <int W>
std::int32_t Penalty(const TMatrixLines<W>& lines) {
  return RunPoints(lines.rows.data(), lines.height, lines.width) +
         RunPoints(lines.columns.data(), lines.width, lines.height) + BlockPoints(lines) +
         FinderLikePoints(lines.rows.data(), lines.height, lines.width) +
         FinderLikePoints(lines.columns.data(), lines.width, lines.height) + BalancePoints(lines);
}

// Calls score(words) with the fewest 64-bit words that hold a line of
// `longest` cells, as a std::integral_constant.
template <typename Score>
std::int32_t WithLineWords(std::int32_t longest, Score score) {
  assert(longest >= 1 && longest <= kMaxSide);
  if (longest <= 64) return score(std::integral_constant<int, 1>{});
  if (longest <= 128) return score(std::integral_constant<int, 2>{});
  return score(std::integral_constant<int, 3>{});
}

[[maybe_unused]] bool EveryCellLightOrDark(TMatrixRows<const std::uint8_t> grid) {
  for (std::size_t y = 0; y < grid.size(); ++y) {
    for (std::uint8_t cell : grid[y]) {
      if (cell > 1) return false;
    }
  }
  return true;
}

// Scores a matrix by `score`(lines). A matrix to be scored is a laid-out
// symbol or a part of one: 1 to 177 cells each way, every cell 0 or 1.
template <typename Score>
std::int32_t ScoreMatrix(const TByteMatrix& matrix, Score score) {
  assert(matrix.Width() >= 1 && matrix.Height() >= 1 && matrix.Height() <= kMaxSide);
  const TMatrixRows<const std::uint8_t> grid = matrix.Grid();
  assert(EveryCellLightOrDark(grid));
  return WithLineWords(std::max(matrix.Width(), matrix.Height()), [&](auto words) {
    TMatrixLines<decltype(words)::value> lines;
    ReadLines(grid, matrix.Width(), 0, lines);
    return score(lines);
  });
}

// Where each mask inverts, as lines by phase (TMaskUtil::kPeriod): bit x
// of Rows[m][p] for the cells (x, y) of a row with y % kPeriod = p, bit y
// of Columns[m][p] for the cells (x, y) of a column with x % kPeriod = p.
struct TMaskLines {
  std::array<std::array<TWords, TMaskUtil::kPeriod>, 8> rows{}, columns{};
};

constexpr TMaskLines kMaskLines = [] {
  TMaskLines lines;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    for (std::int32_t phase = 0; phase < TMaskUtil::kPeriod; ++phase) {
      for (std::int32_t i = 0; i < kMaxSide; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        auto& row = lines.rows[static_cast<std::size_t>(mask)][static_cast<std::size_t>(phase)];
        auto& column =
            lines.columns[static_cast<std::size_t>(mask)][static_cast<std::size_t>(phase)];
        if (TMaskUtil::MaskCondition(mask, i, phase)) row[static_cast<std::size_t>(i / 64)] |= bit;
        if (TMaskUtil::MaskCondition(mask, phase, i)) {
          column[static_cast<std::size_t>(i / 64)] |= bit;
        }
      }
    }
  }
  return lines;
}();

// The mask the choice tries last, whose layout the scratch keeps.
constexpr std::int32_t kLastMask = 7;

std::uint32_t FormatWord(const TErrorCorrectionLevel& level, std::int32_t mask) {
  TBitArray bits;
  TMatrixUtil().FormatInfoBits(level, mask, bits);
  std::uint32_t word = 0;
  for (std::int32_t k = 0; k < 15; ++k) word |= (bits.BitAt(14 - k) ? 1u : 0u) << k;
  return word;
}

template <int W>
std::int32_t PickMaskOnLines(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                             std::int32_t version, TByteMatrix& scratch) {
  const std::int32_t n = scratch.Width();
  // One layout serves the eight trials: that of the last mask, which the
  // scratch is to keep. Every other mask's symbol differs from it in the
  // encoding region, by the two masks' difference, and in the format cells.
  TMatrixUtil builder;
  builder.LayOutAllButData(level, version, kLastMask, scratch);
  TMatrixLines<W> region;
  ReadLines(std::as_const(scratch).Grid(), n, 1, region);
  builder.PlaceDataBits(dataBits, kLastMask, scratch);
  TMatrixLines<W> last;
  ReadLines(std::as_const(scratch).Grid(), n, 0, last);

  const std::uint32_t lastFormat = FormatWord(level, kLastMask);
  std::int32_t penalties[8];
  TMatrixLines<W> trial;
  trial.width = trial.height = n;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    const auto& rowMasks = kMaskLines.rows[static_cast<std::size_t>(mask)];
    const auto& columnMasks = kMaskLines.columns[static_cast<std::size_t>(mask)];
    const auto& lastRowMasks = kMaskLines.rows[kLastMask];
    const auto& lastColumnMasks = kMaskLines.columns[kLastMask];
    for (std::int32_t i = 0; i < n; ++i) {
      const auto line = static_cast<std::size_t>(i);
      const auto phase = static_cast<std::size_t>(i % TMaskUtil::kPeriod);
      trial.rows[line] = last.rows[line] ^
                         (region.rows[line] &
                          (TLine<W>::From(rowMasks[phase]) ^ TLine<W>::From(lastRowMasks[phase])));
      trial.columns[line] =
          last.columns[line] ^ (region.columns[line] & (TLine<W>::From(columnMasks[phase]) ^
                                                        TLine<W>::From(lastColumnMasks[phase])));
    }
    const std::uint32_t formatChange = FormatWord(level, mask) ^ lastFormat;
    for (std::int32_t k = 0; k < 15; ++k) {
      if ((formatChange >> k & 1u) == 0) continue;
      for (int copy = 0; copy < 2; ++copy) {
        const TCellPosition cell = TMatrixUtil::FormatInfoCell(k, copy, n);
        trial.rows[static_cast<std::size_t>(cell.y)].Flip(cell.x);
        trial.columns[static_cast<std::size_t>(cell.x)].Flip(cell.y);
      }
    }
    penalties[mask] = Penalty(trial);
  }
  return TEncoder::LowestPenaltyMask(penalties);
}

}  // namespace

std::int32_t TEncoder::RunPenalty(const TByteMatrix& matrix) {
  return RunPenaltyLines(matrix, TLineDirection::Rows) +
         RunPenaltyLines(matrix, TLineDirection::Columns);
}

std::int32_t TEncoder::RunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction) {
  return ScoreMatrix(matrix, [direction](const auto& lines) {
    return direction == TLineDirection::Rows
               ? RunPoints(lines.rows.data(), lines.height, lines.width)
               : RunPoints(lines.columns.data(), lines.width, lines.height);
  });
}

std::int32_t TEncoder::BlockPenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) { return BlockPoints(lines); });
}

std::int32_t TEncoder::FinderLikePenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) {
    return FinderLikePoints(lines.rows.data(), lines.height, lines.width) +
           FinderLikePoints(lines.columns.data(), lines.width, lines.height);
  });
}

std::int32_t TEncoder::BalancePenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) { return BalancePoints(lines); });
}

std::int32_t TEncoder::MaskPenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) { return Penalty(lines); });
}

std::int32_t TEncoder::PickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                                std::int32_t version, TByteMatrix& scratch) {
  assert(version >= 1 && version <= 40);
  assert(scratch.Width() == 4 * version + 17 && scratch.Height() == scratch.Width());
  return WithLineWords(scratch.Width(), [&](auto words) {
    return PickMaskOnLines<decltype(words)::value>(dataBits, level, version, scratch);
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
