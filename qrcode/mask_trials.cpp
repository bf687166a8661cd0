#include "qrcode/mask_trials.h"

#include <cassert>

#include "qrcode/encoder.h"
#include "qrcode/matrix_util.h"

namespace qr {

namespace {

// A line of up to 64 * W cells, bit x of word x / 64 being cell x.
template <int W>
struct TBits {
  std::uint64_t w[W];

  static TBits From(const TMaskTrials::TWords& words) {
    TBits b;
    for (int i = 0; i < W; ++i) b.w[i] = words[i];
    return b;
  }
  // The first n bits set.
  static TBits Ones(int n) {
    TBits b;
    for (int i = 0; i < W; ++i) {
      const int bits = n - 64 * i;
      b.w[i] = bits >= 64 ? ~std::uint64_t{0} : bits <= 0 ? 0 : (std::uint64_t{1} << bits) - 1;
    }
    return b;
  }
  TBits operator&(const TBits& o) const { TBits b; for (int i = 0; i < W; ++i) b.w[i] = w[i] & o.w[i]; return b; }
  TBits operator|(const TBits& o) const { TBits b; for (int i = 0; i < W; ++i) b.w[i] = w[i] | o.w[i]; return b; }
  TBits operator^(const TBits& o) const { TBits b; for (int i = 0; i < W; ++i) b.w[i] = w[i] ^ o.w[i]; return b; }
  TBits operator~() const { TBits b; for (int i = 0; i < W; ++i) b.w[i] = ~w[i]; return b; }
  // Bit x becomes cell x + k (k from 1 to 63); light past the end.
  TBits Next(int k) const {
    TBits b;
    for (int i = 0; i < W; ++i) b.w[i] = w[i] >> k | (i + 1 < W ? w[i + 1] << (64 - k) : 0);
    return b;
  }
  // Bit x becomes cell x - k (k from 1 to 63); light before the start.
  TBits Previous(int k) const {
    TBits b;
    for (int i = 0; i < W; ++i) b.w[i] = w[i] << k | (i > 0 ? w[i - 1] >> (64 - k) : 0);
    return b;
  }
  int Count() const {
    int count = 0;
    for (int i = 0; i < W; ++i) {
      // Bit counting without a processor instruction every x86-64 may lack.
      std::uint64_t v = w[i];
      v = v - ((v >> 1) & 0x5555555555555555ULL);
      v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
      v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
      count += static_cast<int>((v * 0x0101010101010101ULL) >> 56);
    }
    return count;
  }
};

// Every mask repeats after 12 rows and 12 columns: Rows[m][y % 12] has
// bit x where mask m inverts (x, y), Columns[m][x % 12] bit y.
struct TMaskPatterns {
  std::array<std::array<TMaskTrials::TWords, 12>, 8> rows{}, columns{};
};

const TMaskPatterns& MaskPatterns() {
  static const TMaskPatterns patterns = [] {
    TMaskPatterns p;
    for (int mask = 0; mask < 8; ++mask) {
      for (int phase = 0; phase < 12; ++phase) {
        for (int i = 0; i < TMaskTrials::kMaxSide; ++i) {
          if (TMaskUtil::MaskCondition(mask, i, phase)) p.rows[mask][phase][i / 64] |= std::uint64_t{1} << (i % 64);
          if (TMaskUtil::MaskCondition(mask, phase, i)) p.columns[mask][phase][i / 64] |= std::uint64_t{1} << (i % 64);
        }
      }
    }
    return p;
  }();
  return patterns;
}

template <int W>
struct TMaskedSymbol {
  TBits<W> rows[TMaskTrials::kMaxSide];
  TBits<W> columns[TMaskTrials::kMaxSide];
};

template <int W>
void ApplyMask(const TMaskTrials& trials, std::int32_t mask, TMaskedSymbol<W>& symbol) {
  const TMaskPatterns& patterns = MaskPatterns();
  const std::int32_t n = trials.Side();
  for (std::int32_t i = 0; i < n; ++i) {
    symbol.rows[i] = TBits<W>::From(trials.BaseRows()[i]) ^
                     (TBits<W>::From(trials.RegionRows()[i]) & TBits<W>::From(patterns.rows[mask][i % 12]));
    symbol.columns[i] = TBits<W>::From(trials.BaseColumns()[i]) ^
                        (TBits<W>::From(trials.RegionColumns()[i]) &
                         TBits<W>::From(patterns.columns[mask][i % 12]));
  }
  const std::uint32_t format = trials.FormatWord(mask);
  for (std::int32_t k = 0; k < 15; ++k) {
    if ((format >> k & 1u) == 0) continue;
    for (int copy = 0; copy < 2; ++copy) {
      const TCellPosition cell = FormatInfoCell(k, copy, n);
      symbol.rows[cell.y].w[cell.x / 64] |= std::uint64_t{1} << (cell.x % 64);
      symbol.columns[cell.x].w[cell.y / 64] |= std::uint64_t{1} << (cell.y % 64);
    }
  }
}

template <int W>
std::int32_t Penalty(const TMaskedSymbol<W>& symbol, std::int32_t n) {
  const TBits<W> valid1 = TBits<W>::Ones(n - 1), valid4 = TBits<W>::Ones(n - 4);
  const TBits<W> valid6 = TBits<W>::Ones(n - 6), valid10 = TBits<W>::Ones(n - 10);
  const TBits<W> fromFour = ~TBits<W>::Ones(4);
  std::int32_t runs = 0, finders = 0, blocks = 0, dark = 0;
  const auto scoreLine = [&](const TBits<W>& line) {
    // Rule 1: bit x of `five` where cells x .. x + 4 are equal; a run of L
    // scores its L - 4 windows of five, plus 2 where those windows begin.
    const TBits<W> differs = (line ^ line.Next(1)) & valid1;
    const TBits<W> five = ~(differs | differs.Next(1) | differs.Next(2) | differs.Next(3)) & valid4;
    runs += five.Count() + 2 * (five & ~five.Previous(1)).Count();
    // Rule 3: 1 0 1 1 1 0 1 from x, with four light cells inside the
    // symbol after it, or else before it.
    const TBits<W> pattern = line & ~line.Next(1) & line.Next(2) & line.Next(3) & line.Next(4) &
                             ~line.Next(5) & line.Next(6) & valid6;
    const TBits<W> lightAfter = ~(line.Next(7) | line.Next(8) | line.Next(9) | line.Next(10)) & valid10;
    const TBits<W> lightBefore =
        ~(line.Previous(1) | line.Previous(2) | line.Previous(3) | line.Previous(4)) & fromFour;
    finders += 40 * (pattern & (lightAfter | lightBefore)).Count();
  };
  for (std::int32_t i = 0; i < n; ++i) {
    scoreLine(symbol.rows[i]);
    scoreLine(symbol.columns[i]);
    dark += symbol.rows[i].Count();
  }
  // Rule 2: a 2 x 2 block of one colour at x in rows y and y + 1.
  for (std::int32_t y = 0; y + 1 < n; ++y) {
    const TBits<W>& upper = symbol.rows[y];
    const TBits<W>& lower = symbol.rows[y + 1];
    const TBits<W> unequal = (upper ^ lower) | (upper ^ upper.Next(1)) | (lower ^ lower.Next(1));
    blocks += 3 * (~unequal & valid1).Count();
  }
  // Rule 4.
  const std::int64_t total = static_cast<std::int64_t>(n) * n;
  const std::int64_t off = 2 * static_cast<std::int64_t>(dark) - total;
  const auto balance = static_cast<std::int32_t>(10 * ((off < 0 ? -off : off) * 10 / total));
  return runs + blocks + finders + balance;
}

template <int W>
std::int32_t PenaltyOfMask(const TMaskTrials& trials, std::int32_t mask) {
  TMaskedSymbol<W> symbol;
  ApplyMask(trials, mask, symbol);
  return Penalty(symbol, trials.Side());
}

template <int W>
void LayOutMask(const TMaskTrials& trials, std::int32_t mask, TByteMatrix& matrix) {
  TMaskedSymbol<W> symbol;
  ApplyMask(trials, mask, symbol);
  T2DByteArray& grid = matrix.Grid();
  for (std::int32_t y = 0; y < trials.Side(); ++y) {
    for (std::int32_t x = 0; x < trials.Side(); ++x) {
      grid[y][x] = static_cast<std::uint8_t>(symbol.rows[y].w[x / 64] >> (x % 64) & 1u);
    }
  }
}

}  // namespace

TMaskTrials::TMaskTrials(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                         std::int32_t version)
    : side_(4 * version + 17) {
  assert(side_ <= kMaxSide);
  // Everything but the data, as the builder lays it out; the format cells
  // are made light here, each mask adds its own word.
  TByteMatrix matrix(side_, side_);
  TMatrixUtil().LayOutAllButData(level, version, 0, matrix);
  for (std::int32_t k = 0; k < 15; ++k) {
    for (int copy = 0; copy < 2; ++copy) {
      const TCellPosition cell = FormatInfoCell(k, copy, side_);
      matrix.SetCell(cell.x, cell.y, 0);
    }
  }
  const auto set = [](TPlane& rows, TPlane& columns, std::int32_t x, std::int32_t y) {
    rows[y][x / 64] |= std::uint64_t{1} << (x % 64);
    columns[x][y / 64] |= std::uint64_t{1} << (y % 64);
  };
  for (std::int32_t y = 0; y < side_; ++y) {
    for (std::int32_t x = 0; x < side_; ++x) {
      if (matrix.Cell(x, y) == 1) set(baseRows_, baseColumns_, x, y);
    }
  }
  std::int32_t b = 0;
  ForEachDataCell(matrix, [&](std::int32_t x, std::int32_t y) {
    set(regionRows_, regionColumns_, x, y);
    if (b < dataBits.BitCount() && dataBits.BitAt(b++)) set(baseRows_, baseColumns_, x, y);
  });
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    TBitArray format;
    TMatrixUtil().FormatInfoBits(level, mask, format);
    for (std::int32_t k = 0; k < 15; ++k) {
      if (format.BitAt(14 - k)) formatWords_[mask] |= 1u << k;
    }
  }
}

std::int32_t TMaskTrials::MaskPenalty(std::int32_t mask) const {
  if (side_ <= 64) return PenaltyOfMask<1>(*this, mask);
  if (side_ <= 128) return PenaltyOfMask<2>(*this, mask);
  return PenaltyOfMask<3>(*this, mask);
}

std::int32_t TMaskTrials::PickMask() const {
  std::int32_t penalties[8];
  for (std::int32_t mask = 0; mask < 8; ++mask) penalties[mask] = MaskPenalty(mask);
  return TEncoder::LowestPenaltyMask(penalties);
}

void TMaskTrials::LayOut(std::int32_t mask, TByteMatrix& matrix) const {
  if (side_ <= 64) return LayOutMask<1>(*this, mask, matrix);
  if (side_ <= 128) return LayOutMask<2>(*this, mask, matrix);
  LayOutMask<3>(*this, mask, matrix);
}

}  // namespace qr
