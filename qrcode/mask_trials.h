// The eight trial layouts of one symbol and their penalties, worked out on
// bit planes rather than laid out cell by cell: the symbol's rows and its
// columns as bit lines, the data placed once unmasked, each mask applied by
// XOR over the encoding region. It gives the masks, penalties and final
// matrix that TEncoder::PickMask, TEncoder::MaskPenalty and
// TMatrixUtil::LayOutSymbol give, in a small part of their time.
#pragma once

#include <array>
#include <cstdint>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/versions.h"

namespace qr {

class TMaskTrials {
 public:
  static constexpr int kMaxSide = 177;
  static constexpr int kWords = 3;  // 64-bit words for a line of kMaxSide cells
  using TWords = std::array<std::uint64_t, kWords>;
  using TPlane = std::array<TWords, kMaxSide>;

  TMaskTrials(const TBitArray& dataBits, const TErrorCorrectionLevel& level, std::int32_t version);

  // The four penalty rules over the symbol laid out under `mask`.
  std::int32_t MaskPenalty(std::int32_t mask) const;
  // The lowest-scoring mask, the lowest number on a tie.
  std::int32_t PickMask() const;
  // The finished symbol under `mask` into `matrix` (side x side).
  void LayOut(std::int32_t mask, TByteMatrix& matrix) const;

  // For the implementation: the side and the planes that the masks start from.
  std::int32_t Side() const { return side_; }
  const TPlane& BaseRows() const { return baseRows_; }
  const TPlane& BaseColumns() const { return baseColumns_; }
  const TPlane& RegionRows() const { return regionRows_; }
  const TPlane& RegionColumns() const { return regionColumns_; }
  // The cells of the format information that are dark under `mask`.
  std::uint32_t FormatWord(std::int32_t mask) const { return formatWords_[mask]; }

 private:
  std::int32_t side_;
  // Bit x of Rows[y] and bit y of Columns[x] are cell (x, y). The base
  // holds the function patterns and the unmasked data, the format cells
  // light; the region, the cells that the data and its mask fill.
  TPlane baseRows_{}, baseColumns_{}, regionRows_{}, regionColumns_{};
  std::array<std::uint32_t, 8> formatWords_{};  // bit k: format bit k
};

}  // namespace qr
