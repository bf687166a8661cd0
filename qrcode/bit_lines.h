// Bit lines: a matrix of light and dark cells held as the bits of 64-bit
// words, each row and each column a line, so that the penalty rules and the
// mask trials take 64 cells at once in one operation. A line of up to 177
// cells takes up to three words; lines of up to 32 cells go two to a word.
// The words are 64 bits on every build, 32-bit ones too.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qrcode/byte_matrix.h"

namespace qr {

inline constexpr std::int32_t kMaxSide = 177;  // the side of a version 40 symbol
inline constexpr int kMaxWords = 3;            // 64-bit words for a line of kMaxSide cells
static_assert(64 * kMaxWords >= kMaxSide);

using TWords = std::array<std::uint64_t, kMaxWords>;

// W words of cells: bit x of word x / 64 is cell x, set for dark.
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
  void Flip(std::int32_t x) { w[x / 64] ^= std::uint64_t{1} << (x % 64); }
};

// Counts the set bits of many lines. Not by std::popcount: without the
// POPCNT instruction, which the x86-64 baseline and older 32-bit processors
// lack, it is a library call per word. Instead each word's count by byte
// goes into byte lanes, summed across only when they could overflow and at
// the end.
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

// A matrix as bit lines: bit x of row line y and bit y of column line x are
// cell (x, y). LinesPerWord lines share a word (two only for lines of up to
// 32 cells, W = 1): line 2i is the low half of word i, line 2i + 1 its high
// half. Lines past the extents stay light.
template <int W, int LinesPerWord = 1>
struct TMatrixLines {
  static_assert(LinesPerWord == 1 || (W == 1 && LinesPerWord == 2));
  static constexpr int kWordsPerLine = W;
  static constexpr int kLinesPerWord = LinesPerWord;
  // The bits of one line: line j of a word starts at bit j * kLineBits.
  static constexpr std::int32_t kLineBits = 64 * W / LinesPerWord;
  // One line to a word: room for 64 * W lines each way, so that the rows
  // turn into the columns in whole 64 x 64 blocks. Two: 16 words, and one
  // more that stays light for RowsBelow of the last.
  static constexpr std::size_t kWords = LinesPerWord == 1 ? 64 * W : 17;

  std::int32_t width = 0, height = 0;
  std::array<TLine<W>, kWords> rows{}, columns{};

  // The words that `lineCount` lines take, the last of them maybe in part.
  static constexpr std::int32_t WordsFor(std::int32_t lineCount) {
    return (lineCount + LinesPerWord - 1) / LinesPerWord;
  }
  // The first n cells (at most kLineBits) of each of the first `lines`
  // lines of a word set; none for n <= 0.
  static TLine<W> FirstCells(std::int32_t n, int lines) {
    assert(n <= kLineBits && lines >= 1 && lines <= LinesPerWord);
    TLine<W> first = TLine<W>::Ones(n);
    if constexpr (LinesPerWord == 2) {
      if (lines == 2) first.w[0] |= first.w[0] << 32;
    }
    return first;
  }
  // Word i of the rows with each of its lines one row further down: line
  // j of it is row LinesPerWord * i + j + 1.
  TLine<W> RowsBelow(std::size_t i) const {
    if constexpr (LinesPerWord == 1) {
      return rows[i + 1];
    } else {
      return {{rows[i].w[0] >> 32 | rows[i + 1].w[0] << 32}};
    }
  }
  void FlipCell(std::int32_t x, std::int32_t y) {
    rows[static_cast<std::size_t>(y / LinesPerWord)].Flip(x + kLineBits * (y % LinesPerWord));
    columns[static_cast<std::size_t>(x / LinesPerWord)].Flip(y + kLineBits * (x % LinesPerWord));
  }
};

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

// a[r] bit c and a[c] bit r trade places for r, c below `size` (32 or 64).
void Transpose(std::uint64_t (&a)[64], int size);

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

// Lines of up to 32 cells, one to a word, put two to a word.
TMatrixLines<1, 2> TwoToAWord(const TMatrixLines<1>& lines);

// The lines of the cells that have bit `bit` of their value set: bit 0 for
// the dark cells of a matrix of 0 and 1, bit 1 for the unset cells (255)
// of one that also holds unset cells. `lines` starts out light.
template <int W, int LinesPerWord>
void ReadLines(TMatrixRows<const std::uint8_t> grid, std::int32_t width, int bit,
               TMatrixLines<W, LinesPerWord>& lines) {
  if constexpr (LinesPerWord == 2) {
    TMatrixLines<1> single;
    ReadLines(grid, width, bit, single);
    lines = TwoToAWord(single);
  } else {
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
}

// Names a form of lines, a TMatrixLines.
template <typename Lines>
struct TForm {
  using Type = Lines;
};

// use(TForm<...>) with the form of lines for a matrix whose longer side has
// `longest` cells (1 to 177): up to 32 cells two lines to a word, beyond
// that one line in the fewest words that hold it.
template <typename Use>
std::int32_t InFormFor(std::int32_t longest, Use use) {
  assert(longest >= 1 && longest <= kMaxSide);
  if (longest <= 32) return use(TForm<TMatrixLines<1, 2>>{});
  if (longest <= 64) return use(TForm<TMatrixLines<1>>{});
  if (longest <= 128) return use(TForm<TMatrixLines<2>>{});
  return use(TForm<TMatrixLines<3>>{});
}

}  // namespace qr
