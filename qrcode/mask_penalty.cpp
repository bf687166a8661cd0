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

// The masks that keep the rules inside a line of `length` cells: bit x of
// validK where cell x + K is still in the line; fromFour from cell 4 on.
template <int W>
struct TLineMasks {
  TLine<W> valid1, valid4, valid6, valid10, fromFour;
};

template <int W>
TLineMasks<W> MasksFor(std::int32_t length) {
  return {TLine<W>::Ones(length - 1), TLine<W>::Ones(length - 4), TLine<W>::Ones(length - 6),
          TLine<W>::Ones(length - 10), ~TLine<W>::Ones(4)};
}

// A matrix as lines: bit x of Rows[y] and bit y of Columns[x] are cell
// (x, y). Room for 64 * W lines each way, so that the rows turn into the
// columns in whole 64 x 64 blocks; the lines past the extents stay light.
template <int W>
struct TMatrixLines {
  std::int32_t width = 0, height = 0;
  std::array<TLine<W>, 64 * W> rows{}, columns{};
  TLineMasks<W> rowMasks{}, columnMasks{};

  void SetExtents(std::int32_t matrixWidth, std::int32_t matrixHeight) {
    width = matrixWidth;
    height = matrixHeight;
    rowMasks = MasksFor<W>(matrixWidth);
    columnMasks = MasksFor<W>(matrixHeight);
  }
};

// a[r] bit c and a[c] bit r trade places for r, c below `size` (32 or
// 64): a block of bits turned about its diagonal by swapping ever smaller
// off-diagonal blocks. With 32 only a[0 .. 31] take part, and their high
// halves turn as a second block.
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
  lines.SetExtents(width, static_cast<std::int32_t>(grid.size()));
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

// Sums the set bits of many words: each word's count by byte goes into
// byte lanes, summed across when they could overflow and at the end.
class TBitTally {
 public:
  template <int W>
  void Add(const TLine<W>& line) {
    for (int i = 0; i < W; ++i) AddWord(line.w[i]);
  }
  std::int32_t Total() {
    Flush();
    return total_;
  }

 private:
  void AddWord(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555ULL);
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    lanes_ += (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    if (++added_ == 31) Flush();  // a lane gains at most 8 a word and holds 255
  }
  void Flush() {
    // Bytes added in pairs first: the eight lanes may sum past one byte.
    const std::uint64_t pairs =
        (lanes_ & 0x00FF00FF00FF00FFULL) + ((lanes_ >> 8) & 0x00FF00FF00FF00FFULL);
    total_ += static_cast<std::int32_t>((pairs * 0x0001000100010001ULL) >> 48);
    lanes_ = 0;
    added_ = 0;
  }

  std::uint64_t lanes_ = 0;
  int added_ = 0;
  std::int32_t total_ = 0;
};

// Rule 1 in one line (or two, see TPairedLines): as many cells as the line
// has points. Bit x of `five` where cells x .. x + 4 are equal; a run of L
// has L - 4 of them, and with the two cells after the last of them, all
// inside the run, it gives its L - 2 points.
template <int W>
TLine<W> RunPointCells(const TLine<W>& line, const TLineMasks<W>& masks) {
  const TLine<W> differs = (line ^ line.Next(1)) & masks.valid1;
  const TLine<W> five =
      ~(differs | differs.Next(1) | differs.Next(2) | differs.Next(3)) & masks.valid4;
  return five | five.Previous(1) | five.Previous(2);
}

// Rule 3 in one line (or two).
template <int W>
std::int32_t FinderLikePointsOf(const TLine<W>& line, const TLineMasks<W>& masks) {
  // Bit x where cells x .. x + 6 read 1 0 1 1 1 0 1: 1 0 at x and at x + 4,
  // 1 at x + 2, x + 3 and x + 6.
  const TLine<W> darkLight = line & ~line.Next(1);
  const TLine<W> pattern =
      darkLight & darkLight.Next(4) & line.Next(2) & line.Next(3) & line.Next(6) & masks.valid6;
  if (!pattern.Any()) return 0;
  // Bit x of `dark4` where one of cells x .. x + 3 is dark. The four
  // light cells must lie inside the line: after it when x + 10 is, or
  // else before it when x - 4 is; both sides still score once.
  const TLine<W> dark4 = line | line.Next(1) | line.Next(2) | line.Next(3);
  const TLine<W> lightAfter = ~dark4.Next(7) & masks.valid10;
  const TLine<W> lightBefore = ~dark4.Previous(4) & masks.fromFour;
  return 40 * (pattern & (lightAfter | lightBefore)).Count();
}

// Rule 2 between two rows: the cells x of `valid` where the block of x and
// x + 1 in both rows is of one colour, each worth 3 points.
template <int W>
TLine<W> BlockCells(const TLine<W>& upper, const TLine<W>& lower, const TLine<W>& valid) {
  const TLine<W> unequal = (upper ^ lower) | (upper ^ upper.Next(1)) | (lower ^ lower.Next(1));
  return ~unequal & valid;
}

std::int32_t BalancePointsOf(std::int64_t dark, std::int32_t width, std::int32_t height) {
  const std::int64_t total = static_cast<std::int64_t>(width) * height;
  const std::int64_t off = 2 * dark - total;
  return static_cast<std::int32_t>(10 * ((off < 0 ? -off : off) * 10 / total));
}

// The rules over a matrix of TMatrixLines, one line to a TLine.
template <int W>
std::int32_t RunPoints(const TMatrixLines<W>& lines, TLineDirection direction) {
  const bool rows = direction == TLineDirection::Rows;
  const TLineMasks<W>& masks = rows ? lines.rowMasks : lines.columnMasks;
  const auto& each = rows ? lines.rows : lines.columns;
  TBitTally points;
  for (std::int32_t i = 0, count = rows ? lines.height : lines.width; i < count; ++i) {
    points.Add(RunPointCells(each[static_cast<std::size_t>(i)], masks));
  }
  return points.Total();
}

template <int W>
std::int32_t FinderLikePoints(const TMatrixLines<W>& lines, TLineDirection direction) {
  const bool rows = direction == TLineDirection::Rows;
  const TLineMasks<W>& masks = rows ? lines.rowMasks : lines.columnMasks;
  const auto& each = rows ? lines.rows : lines.columns;
  std::int32_t points = 0;
  for (std::int32_t i = 0, count = rows ? lines.height : lines.width; i < count; ++i) {
    points += FinderLikePointsOf(each[static_cast<std::size_t>(i)], masks);
  }
  return points;
}

template <int W>
std::int32_t BlockPoints(const TMatrixLines<W>& lines) {
  const TLine<W>& valid = lines.rowMasks.valid1;
  TBitTally blocks;
  for (std::size_t y = 0; y + 1 < static_cast<std::size_t>(lines.height); ++y) {
    blocks.Add(BlockCells(lines.rows[y], lines.rows[y + 1], valid));
  }
  return 3 * blocks.Total();
}

template <int W>
std::int32_t BalancePoints(const TMatrixLines<W>& lines) {
  TBitTally dark;
  for (std::int32_t y = 0; y < lines.height; ++y) dark.Add(lines.rows[static_cast<std::size_t>(y)]);
  return BalancePointsOf(dark.Total(), lines.width, lines.height);
}

// Lines of up to 32 cells, two to a word: line 2i in the low half of word
// i, line 2i + 1 in the high half, so that one pass of the rules scores
// two lines. A rule reads at most ten cells on or back; what it reads
// across from one half into the other falls outside its masks.
struct TPairedLines {
  std::int32_t width = 0, height = 0;
  // One word more than the lines fill: the row below the last reads light.
  std::array<TLine<1>, 17> rows{}, columns{};
  // For a word of two lines, and for a last word that holds one.
  TLineMasks<1> rowPair{}, rowSingle{}, columnPair{}, columnSingle{};
};

// The masks of `length` in the low half, and in the high half too when it
// holds a line.
TLineMasks<1> PairMasksFor(std::int32_t length, bool highHalf) {
  const TLineMasks<1> low = MasksFor<1>(length);
  const auto both = [highHalf](TLine<1> half) {
    half.w[0] &= 0xFFFFFFFFULL;
    if (highHalf) half.w[0] |= half.w[0] << 32;
    return half;
  };
  TLineMasks<1> masks = {both(low.valid1), both(low.valid4), both(low.valid6), both(low.valid10),
                         low.fromFour};
  masks.fromFour.w[0] &= ~(std::uint64_t{0xF} << 32);
  return masks;
}

TPairedLines Paired(const TMatrixLines<1>& lines) {
  assert(lines.width <= 32 && lines.height <= 32);
  TPairedLines paired;
  paired.width = lines.width;
  paired.height = lines.height;
  for (std::size_t i = 0; i < 16; ++i) {
    paired.rows[i].w[0] = lines.rows[2 * i].w[0] | lines.rows[2 * i + 1].w[0] << 32;
    paired.columns[i].w[0] = lines.columns[2 * i].w[0] | lines.columns[2 * i + 1].w[0] << 32;
  }
  paired.rowPair = PairMasksFor(lines.width, true);
  paired.rowSingle = PairMasksFor(lines.width, false);
  paired.columnPair = PairMasksFor(lines.height, true);
  paired.columnSingle = PairMasksFor(lines.height, false);
  return paired;
}

// Calls visit(word, masks) for each word of `count` paired lines.
template <typename Visit>
void ForEachPair(const std::array<TLine<1>, 17>& words, std::int32_t count,
                 const TLineMasks<1>& pair, const TLineMasks<1>& single, Visit visit) {
  for (std::int32_t i = 0; 2 * i < count; ++i) {
    visit(words[static_cast<std::size_t>(i)], 2 * i + 1 < count ? pair : single);
  }
}

template <typename Visit>
void ForEachPair(const TPairedLines& lines, TLineDirection direction, Visit visit) {
  if (direction == TLineDirection::Rows) {
    ForEachPair(lines.rows, lines.height, lines.rowPair, lines.rowSingle, visit);
  } else {
    ForEachPair(lines.columns, lines.width, lines.columnPair, lines.columnSingle, visit);
  }
}

std::int32_t RunPoints(const TPairedLines& lines, TLineDirection direction) {
  TBitTally points;
  ForEachPair(lines, direction, [&points](const TLine<1>& line, const TLineMasks<1>& masks) {
    points.Add(RunPointCells(line, masks));
  });
  return points.Total();
}

std::int32_t FinderLikePoints(const TPairedLines& lines, TLineDirection direction) {
  std::int32_t points = 0;
  ForEachPair(lines, direction, [&points](const TLine<1>& line, const TLineMasks<1>& masks) {
    points += FinderLikePointsOf(line, masks);
  });
  return points;
}

std::int32_t BlockPoints(const TPairedLines& lines) {
  // Word i holds rows 2i and 2i + 1; beside it the word of rows 2i + 1 and
  // 2i + 2, so that one pass takes the blocks of both pairs of rows.
  const std::uint64_t valid = lines.rowSingle.valid1.w[0];
  TBitTally blocks;
  for (std::size_t i = 0; 2 * i + 1 < static_cast<std::size_t>(lines.height); ++i) {
    TLine<1> lower;
    lower.w[0] = lines.rows[i].w[0] >> 32 | lines.rows[i + 1].w[0] << 32;
    TLine<1> pairs;
    pairs.w[0] = valid | (2 * i + 2 < static_cast<std::size_t>(lines.height) ? valid << 32 : 0);
    blocks.Add(BlockCells(lines.rows[i], lower, pairs));
  }
  return 3 * blocks.Total();
}

std::int32_t BalancePoints(const TPairedLines& lines) {
  TBitTally dark;
  for (const TLine<1>& pair : lines.rows) dark.Add(pair);
  return BalancePointsOf(dark.Total(), lines.width, lines.height);
}

template <typename Lines>
std::int32_t Penalty(const Lines& lines) {
  return RunPoints(lines, TLineDirection::Rows) + RunPoints(lines, TLineDirection::Columns) +
         BlockPoints(lines) + FinderLikePoints(lines, TLineDirection::Rows) +
         FinderLikePoints(lines, TLineDirection::Columns) + BalancePoints(lines);
}

// The penalty, or, as soon as the rules scored so far reach `bound`, their
// sum so far: no rule scores below 0, so a trial that reaches the best
// score before it cannot be chosen, and its other rules are not needed.
template <typename Lines>
std::int32_t PenaltyBelow(const Lines& lines, std::int32_t bound) {
  std::int32_t points = RunPoints(lines, TLineDirection::Rows);
  if (points >= bound) return points;
  points += RunPoints(lines, TLineDirection::Columns);
  if (points >= bound) return points;
  points += BlockPoints(lines);
  if (points >= bound) return points;
  points += FinderLikePoints(lines, TLineDirection::Rows);
  if (points >= bound) return points;
  points += FinderLikePoints(lines, TLineDirection::Columns);
  if (points >= bound) return points;
  return points + BalancePoints(lines);
}

// Paired lines: read as single ones, then paired.
void ReadLines(TMatrixRows<const std::uint8_t> grid, std::int32_t width, int bit,
               TPairedLines& lines) {
  TMatrixLines<1> single;
  ReadLines(grid, width, bit, single);
  lines = Paired(single);
}

// Names a form of lines, TPairedLines or TMatrixLines<W>.
template <typename Lines>
struct TForm {
  using Type = Lines;
};

// use(TForm<...>) with the form for a matrix whose longer side has
// `longest` cells (1 to 177): lines of up to 32 cells two to a word, of
// more in the fewest words that hold them.
template <typename Use>
std::int32_t InFormFor(std::int32_t longest, Use use) {
  assert(longest >= 1 && longest <= kMaxSide);
  if (longest <= 32) return use(TForm<TPairedLines>{});
  if (longest <= 64) return use(TForm<TMatrixLines<1>>{});
  if (longest <= 128) return use(TForm<TMatrixLines<2>>{});
  return use(TForm<TMatrixLines<3>>{});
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
  assert(EveryCellLightOrDark(matrix.Grid()));
  return InFormFor(std::max(matrix.Width(), matrix.Height()), [&](auto form) {
    typename decltype(form)::Type lines;
    ReadLines(matrix.Grid(), matrix.Width(), 0, lines);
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

// The lines of the (square) symbol under `mask`, from those under the last
// mask: the two masks' difference over the encoding region.
template <int W>
void ChangeMask(const TMatrixLines<W>& last, const TMatrixLines<W>& region, std::int32_t mask,
                TMatrixLines<W>& trial) {
  const auto& rowMasks = kMaskLines.rows[static_cast<std::size_t>(mask)];
  const auto& columnMasks = kMaskLines.columns[static_cast<std::size_t>(mask)];
  const auto& lastRowMasks = kMaskLines.rows[kLastMask];
  const auto& lastColumnMasks = kMaskLines.columns[kLastMask];
  for (std::int32_t i = 0; i < last.width; ++i) {
    const auto line = static_cast<std::size_t>(i);
    const auto phase = static_cast<std::size_t>(i % TMaskUtil::kPeriod);
    trial.rows[line] = last.rows[line] ^ (region.rows[line] & (TLine<W>::From(rowMasks[phase]) ^
                                                              TLine<W>::From(lastRowMasks[phase])));
    trial.columns[line] =
        last.columns[line] ^ (region.columns[line] & (TLine<W>::From(columnMasks[phase]) ^
                                                      TLine<W>::From(lastColumnMasks[phase])));
  }
}

template <int W>
void FlipCell(TMatrixLines<W>& lines, std::int32_t x, std::int32_t y) {
  lines.rows[static_cast<std::size_t>(y)].Flip(x);
  lines.columns[static_cast<std::size_t>(x)].Flip(y);
}

// For paired lines: the change from the last mask to each mask in a word
// of two lines, by the word's phase: lines 2i and 2i + 1 have the phases
// 2 (i % 6) and one more.
struct TPairedMaskChanges {
  std::array<std::array<std::uint64_t, TMaskUtil::kPeriod / 2>, 8> rows{}, columns{};
};

constexpr TPairedMaskChanges kPairedMaskChanges = [] {
  TPairedMaskChanges changes;
  for (std::size_t mask = 0; mask < 8; ++mask) {
    for (std::size_t i = 0; i < TMaskUtil::kPeriod / 2; ++i) {
      const auto pair = [&](const auto& masks) {
        const auto change = [&](std::size_t phase) {
          return (masks[mask][phase][0] ^ masks[kLastMask][phase][0]) & 0xFFFFFFFFULL;
        };
        return change(2 * i) | change(2 * i + 1) << 32;
      };
      changes.rows[mask][i] = pair(kMaskLines.rows);
      changes.columns[mask][i] = pair(kMaskLines.columns);
    }
  }
  return changes;
}();

void ChangeMask(const TPairedLines& last, const TPairedLines& region, std::int32_t mask,
                TPairedLines& trial) {
  const auto& rowChanges = kPairedMaskChanges.rows[static_cast<std::size_t>(mask)];
  const auto& columnChanges = kPairedMaskChanges.columns[static_cast<std::size_t>(mask)];
  for (std::size_t i = 0; 2 * i < static_cast<std::size_t>(last.width); ++i) {
    const std::size_t phase = i % rowChanges.size();
    trial.rows[i].w[0] = last.rows[i].w[0] ^ (region.rows[i].w[0] & rowChanges[phase]);
    trial.columns[i].w[0] = last.columns[i].w[0] ^ (region.columns[i].w[0] & columnChanges[phase]);
  }
}

void FlipCell(TPairedLines& lines, std::int32_t x, std::int32_t y) {
  lines.rows[static_cast<std::size_t>(y / 2)].Flip(x + 32 * (y % 2));
  lines.columns[static_cast<std::size_t>(x / 2)].Flip(y + 32 * (x % 2));
}

std::uint32_t FormatWord(const TErrorCorrectionLevel& level, std::int32_t mask) {
  TBitArray bits;
  TMatrixUtil().FormatInfoBits(level, mask, bits);
  std::uint32_t word = 0;
  for (std::int32_t k = 0; k < 15; ++k) word |= (bits.BitAt(14 - k) ? 1u : 0u) << k;
  return word;
}

// The eight trials on lines of the form of `region` and `last`, the lines
// of the encoding region and of the symbol under the last mask.
template <typename Lines>
std::int32_t PickMaskOnLines(const Lines& region, const Lines& last,
                             const TErrorCorrectionLevel& level) {
  const std::int32_t n = last.width;
  // The format cells of every copy: a mask changes those of its bits that
  // differ from the last mask's.
  TCellPosition formatCells[15][2];
  for (std::int32_t k = 0; k < 15; ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      formatCells[k][copy] = TMatrixUtil::FormatInfoCell(k, copy, n);
    }
  }
  const std::uint32_t lastFormat = FormatWord(level, kLastMask);
  // A trial cut short keeps a score at or above the best before it, so
  // that the lowest score is still the first that is chosen.
  std::int32_t penalties[8];
  std::int32_t best = INT32_MAX;
  Lines trial = last;
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    ChangeMask(last, region, mask, trial);
    const std::uint32_t formatChange = FormatWord(level, mask) ^ lastFormat;
    for (std::int32_t k = 0; k < 15; ++k) {
      if ((formatChange >> k & 1u) == 0) continue;
      for (const TCellPosition& cell : formatCells[k]) FlipCell(trial, cell.x, cell.y);
    }
    penalties[mask] = PenaltyBelow(trial, best);
    best = std::min(best, penalties[mask]);
  }
  return TEncoder::LowestPenaltyMask(penalties);
}

}  // namespace

std::int32_t TEncoder::RunPenalty(const TByteMatrix& matrix) {
  return RunPenaltyLines(matrix, TLineDirection::Rows) +
         RunPenaltyLines(matrix, TLineDirection::Columns);
}

std::int32_t TEncoder::RunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction) {
  return ScoreMatrix(matrix,
                     [direction](const auto& lines) { return RunPoints(lines, direction); });
}

std::int32_t TEncoder::BlockPenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) { return BlockPoints(lines); });
}

std::int32_t TEncoder::FinderLikePenalty(const TByteMatrix& matrix) {
  return ScoreMatrix(matrix, [](const auto& lines) {
    return FinderLikePoints(lines, TLineDirection::Rows) +
           FinderLikePoints(lines, TLineDirection::Columns);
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
