// The eight trial layouts of one symbol and their penalties, worked out on
// bit planes rather than laid out cell by cell: the symbol's rows and its
// columns as bitsets, the data placed once unmasked, each mask applied by
// XOR over the encoding region. It gives the mask and the final matrix
// that TEncoder::PickMask and TMatrixUtil::LayOutSymbol give, in a small
// part of their time.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/versions.h"

namespace qr {

class TMaskTrials {
 public:
  static constexpr int kMaxSide = 177;
  using TLine = std::bitset<192>;

  // The symbol's rows and columns: bit x of Rows[y] and bit y of
  // Columns[x] are cell (x, y), set for dark.
  struct TPlanes {
    std::vector<TLine> Rows, Columns;
  };

  TMaskTrials(const TBitArray& dataBits, const TErrorCorrectionLevel& level, std::int32_t version);

  // The whole symbol under `mask`, format information included.
  TPlanes Masked(std::int32_t mask) const;
  // The four penalty rules over planes of a symbol of this side.
  std::int32_t Penalty(const TPlanes& planes) const;
  // The lowest-scoring mask, the lowest number on a tie.
  std::int32_t PickMask() const;
  // The finished symbol under `mask` into `matrix` (side x side).
  void LayOut(std::int32_t mask, TByteMatrix& matrix) const;

 private:
  std::int32_t side_;
  TErrorCorrectionLevel level_;
  TPlanes base_;    // function patterns and unmasked data; format cells light
  TPlanes region_;  // the cells the data and its mask fill
  TLine valid_[11];  // valid_[k]: the positions x with x + k < side
};

}  // namespace qr
