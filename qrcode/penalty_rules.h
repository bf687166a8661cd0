// The four mask penalty rules of ISO/IEC 18004 on bit lines
// (qrcode/bit_lines.h): each rule scores every cell of a word of lines at
// once with shifts and masks, and one driver takes a rule over the rows or
// the columns, whatever the form of the lines.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "qrcode/bit_lines.h"
#include "qrcode/encoder.h"

namespace qr {

// The weights, as ISO/IEC 18004 names them.
inline constexpr std::int32_t kN1 = 3;   // a run of five equal modules; one more each beyond
inline constexpr std::int32_t kN2 = 3;   // each 2 x 2 block of one colour
inline constexpr std::int32_t kN3 = 40;  // each finder-like pattern
inline constexpr std::int32_t kN4 = 10;  // each whole 5 % step the dark share is off half

// The masks that keep a rule inside the lines of a word: bit x of validK
// where cell x + K is still in the line of cell x; fromFour from cell 4 on.
template <int W>
struct TLineMasks {
  TLine<W> valid1, valid4, valid6, valid10, fromFour;
};

// Rule 1 in the lines of a word: as many cells as they have points. Bit x
// of `five` where cells x .. x + 4 are equal: a run of L has L - 4 of them,
// and with the N1 - 1 cells after the last of them, still inside the run
// while N1 is at most 5, it gives its N1 + (L - 5) points.
template <int W>
TLine<W> RunPointCells(const TLine<W>& line, const TLineMasks<W>& masks) {
  static_assert(kN1 >= 1 && kN1 <= 5);
  const TLine<W> differs = (line ^ line.Next(1)) & masks.valid1;
  const TLine<W> five =
      ~(differs | differs.Next(1) | differs.Next(2) | differs.Next(3)) & masks.valid4;
  TLine<W> points = five;
  for (int k = 1; k < kN1; ++k) points = points | five.Previous(k);
  return points;
}

// Rule 2 between the lines of a word of rows and those one row further
// down: the cells x of `valid` where the block of x and x + 1 in both rows
// is of one colour.
template <int W>
TLine<W> BlockCells(const TLine<W>& upper, const TLine<W>& lower, const TLine<W>& valid) {
  const TLine<W> unequal = (upper ^ lower) | (upper ^ upper.Next(1)) | (lower ^ lower.Next(1));
  return ~unequal & valid;
}

// Rule 3 in the lines of a word: the cells where a finder-like pattern
// starts that has its four light cells.
template <int W>
TLine<W> FinderLikeCells(const TLine<W>& line, const TLineMasks<W>& masks) {
  // Bit x where cells x .. x + 6 read 1 0 1 1 1 0 1: 1 0 at x and at x + 4,
  // 1 at x + 2, x + 3 and x + 6.
  const TLine<W> darkLight = line & ~line.Next(1);
  const TLine<W> pattern =
      darkLight & darkLight.Next(4) & line.Next(2) & line.Next(3) & line.Next(6) & masks.valid6;
  if (!pattern.Any()) return pattern;
  // Bit x of `dark4` where one of cells x .. x + 3 is dark. The four
  // light cells must lie inside the line: after it when x + 10 is, or
  // else before it when x - 4 is; both sides still score once.
  const TLine<W> dark4 = line | line.Next(1) | line.Next(2) | line.Next(3);
  const TLine<W> lightAfter = ~dark4.Next(7) & masks.valid10;
  const TLine<W> lightBefore = ~dark4.Previous(4) & masks.fromFour;
  return pattern & (lightAfter | lightBefore);
}

// Rule 4 from the count of dark cells.
inline std::int32_t BalancePointsOf(std::int64_t dark, std::int32_t width, std::int32_t height) {
  const std::int64_t total = static_cast<std::int64_t>(width) * height;
  const std::int64_t off = 2 * dark - total;  // twice the dark cells off half
  const std::int64_t steps = (off < 0 ? -off : off) * 10 / total;
  return kN4 * static_cast<std::int32_t>(steps);
}

// The rules over the lines of a matrix of one extent, in one form of
// TMatrixLines, with their masks made once for that extent.
template <typename Lines>
class TPenaltyRules {
 public:
  static constexpr int W = Lines::kWordsPerLine;

  TPenaltyRules(std::int32_t width, std::int32_t height)
      : width_(width),
        height_(height),
        rows_{MasksFor(width, Lines::kLinesPerWord), MasksFor(width, 1)},
        columns_{MasksFor(height, Lines::kLinesPerWord), MasksFor(height, 1)} {}

  std::int32_t RunPoints(const Lines& lines, TLineDirection direction) const {
    const auto& each = Each(lines, direction);
    TBitTally points;
    ForEachWord(direction, LineCount(direction), [&](std::size_t i, const TLineMasks<W>& masks) {
      points.Add(RunPointCells(each[i], masks));
    });
    return points.Total();
  }

  std::int32_t BlockPoints(const Lines& lines) const {
    TBitTally blocks;
    // The blocks of rows y and y + 1 for each y but the last row.
    ForEachWord(TLineDirection::kRows, height_ - 1, [&](std::size_t i, const TLineMasks<W>& masks) {
      blocks.Add(BlockCells(lines.rows[i], lines.RowsBelow(i), masks.valid1));
    });
    return kN2 * blocks.Total();
  }

  std::int32_t FinderLikePoints(const Lines& lines, TLineDirection direction) const {
    const auto& each = Each(lines, direction);
    TBitTally patterns;
    ForEachWord(direction, LineCount(direction), [&](std::size_t i, const TLineMasks<W>& masks) {
      patterns.Add(FinderLikeCells(each[i], masks));
    });
    return kN3 * patterns.Total();
  }

  std::int32_t BalancePoints(const Lines& lines) const {
    TBitTally dark;
    ForEachWord(TLineDirection::kRows, height_,
                [&](std::size_t i, const TLineMasks<W>&) { dark.Add(lines.rows[i]); });
    return BalancePointsOf(dark.Total(), width_, height_);
  }

  // The penalty, or, as soon as the rules scored so far reach `bound`,
  // their sum so far: no rule scores below 0, so that a trial that reaches
  // the best score before it cannot be chosen, and needs no more rules.
  std::int32_t PenaltyBelow(const Lines& lines, std::int32_t bound) const {
    assert(lines.width == width_ && lines.height == height_);
    std::int32_t points = RunPoints(lines, TLineDirection::kRows);
    if (points >= bound) return points;
    points += RunPoints(lines, TLineDirection::kColumns);
    if (points >= bound) return points;
    points += BlockPoints(lines);
    if (points >= bound) return points;
    points += FinderLikePoints(lines, TLineDirection::kRows);
    if (points >= bound) return points;
    points += FinderLikePoints(lines, TLineDirection::kColumns);
    if (points >= bound) return points;
    return points + BalancePoints(lines);
  }

  std::int32_t Penalty(const Lines& lines) const { return PenaltyBelow(lines, INT32_MAX); }

 private:
  static TLineMasks<W> MasksFor(std::int32_t length, int linesInWord) {
    const auto first = [linesInWord](std::int32_t n) { return Lines::FirstCells(n, linesInWord); };
    return {first(length - 1), first(length - 4), first(length - 6), first(length - 10),
            ~Lines::FirstCells(4, Lines::kLinesPerWord)};
  }

  static const auto& Each(const Lines& lines, TLineDirection direction) {
    return direction == TLineDirection::kRows ? lines.rows : lines.columns;
  }
  std::int32_t LineCount(TLineDirection direction) const {
    return direction == TLineDirection::kRows ? height_ : width_;
  }

  // visit(i, masks) for each word i of the first `lineCount` lines of the
  // direction, with the masks for the lines word i holds of them.
  template <typename Visit>
  void ForEachWord(TLineDirection direction, std::int32_t lineCount, Visit visit) const {
    const TDirectionMasks& masks = direction == TLineDirection::kRows ? rows_ : columns_;
    const std::int32_t whole = lineCount / Lines::kLinesPerWord;
    for (std::int32_t i = 0; i < whole; ++i) visit(static_cast<std::size_t>(i), masks.whole);
    if (lineCount % Lines::kLinesPerWord != 0) visit(static_cast<std::size_t>(whole), masks.part);
  }

  // For the words that hold their full number of lines, and for one that
  // holds a single line of two.
  struct TDirectionMasks {
    TLineMasks<W> whole, part;
  };

  std::int32_t width_, height_;
  TDirectionMasks rows_, columns_;  // the masks of row lines and of column lines
};

}  // namespace qr
