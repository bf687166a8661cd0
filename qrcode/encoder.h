// TEncoder: text to a finished QR code symbol. Its mask choice scores the
// eight layouts of a symbol by the four penalty rules of ISO/IEC 18004 and
// keeps the lowest; the rules read a fully laid-out matrix (every cell 0
// or 1), function patterns included.
#pragma once

#include <cstdint>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/versions.h"

namespace qr {

enum class TLineDirection { Rows, Columns };

class TEncoder {
 public:
  bool Failed = false;

  // Rule 1: a run of L >= 5 equal modules in a line scores 3 + (L - 5).
  static std::int32_t RunPenalty(const TByteMatrix& matrix);
  static std::int32_t RunPenaltyLines(const TByteMatrix& matrix, TLineDirection direction);
  // Rule 2: 3 for every 2 x 2 block of one colour, blocks overlapping.
  static std::int32_t BlockPenalty(const TByteMatrix& matrix);
  // Rule 3: 40 for every 1 0 1 1 1 0 1 with four light modules inside the
  // symbol after it, or else before it, in a row or a column.
  static std::int32_t FinderLikePenalty(const TByteMatrix& matrix);
  // Rule 4: 10 for every whole 5 % step the dark proportion is off 50 %.
  static std::int32_t BalancePenalty(const TByteMatrix& matrix);
  // The sum of the four, unweighted.
  static std::int32_t MaskPenalty(const TByteMatrix& matrix);
  // The mask 0 .. 7 whose layout scores lowest, the lowest number on a tie.
  // `scratch` holds mask 7's layout afterwards.
  static std::int32_t PickMask(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                               std::int32_t version, TByteMatrix& scratch);
  // The mask of the lowest of the eight penalties; on a tie the lowest mask.
  static std::int32_t LowestPenaltyMask(const std::int32_t (&penalties)[8]);
};

}  // namespace qr
