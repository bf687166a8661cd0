// TMatrixUtil lays a whole symbol out in a matrix: function patterns,
// format and version information, and the codeword bits under a mask.
// It checks its own work and records a violation in Failed rather than
// stopping. TMaskUtil holds the eight data mask conditions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/versions.h"

namespace qr {

class TMaskUtil {
 public:
  // True where mask 0 .. 7 inverts the module at column x, row y.
  static bool MaskCondition(std::int32_t mask, std::int32_t x, std::int32_t y);
};

class TMatrixUtil {
 public:
  static constexpr std::int32_t kFormatInfoGenerator = 0x537;   // x^10+x^8+x^5+x^4+x^2+x+1
  static constexpr std::int32_t kFormatInfoMask = 0x5412;
  static constexpr std::int32_t kVersionInfoGenerator = 0x1F25;  // x^12+x^11+x^10+x^9+x^8+x^5+x^2+1

  bool Failed = false;

  // Overwrites every cell of `matrix` (side 17 + 4 * version).
  void LayOutSymbol(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                    std::int32_t version, std::int32_t mask, TByteMatrix& matrix);

  // Everything but the codeword bits, leaving the encoding region unset:
  // the steps of LayOutSymbol before PlaceDataBits.
  void LayOutAllButData(const TErrorCorrectionLevel& level, std::int32_t version,
                        std::int32_t mask, TByteMatrix& matrix);

  // The steps, in the order LayOutSymbol takes them.
  void MarkAllUnset(TByteMatrix& matrix);
  void PlaceFunctionPatterns(std::int32_t version, TByteMatrix& matrix);
  void PlaceFindersAndSeparators(TByteMatrix& matrix);
  void PlaceDarkModule(TByteMatrix& matrix);
  void PlaceAlignmentPatterns(std::int32_t version, TByteMatrix& matrix);
  void PlaceTimingPatterns(TByteMatrix& matrix);
  void PlaceFormatInfo(const TErrorCorrectionLevel& level, std::int32_t mask, TByteMatrix& matrix);
  void PlaceVersionInfo(std::int32_t version, TByteMatrix& matrix);
  void PlaceDataBits(const TBitArray& dataBits, std::int32_t mask, TByteMatrix& matrix);

  // Each writes its table with the top-left cell at (x, y), into unset cells.
  void PlaceFinderPattern(std::int32_t x, std::int32_t y, TByteMatrix& matrix);
  void PlaceAlignmentPattern(std::int32_t x, std::int32_t y, TByteMatrix& matrix);
  void PlaceRowSeparator(std::int32_t x, std::int32_t y, TByteMatrix& matrix);
  void PlaceColumnSeparator(std::int32_t x, std::int32_t y, TByteMatrix& matrix);

  // Appends the 15 format bits and the 18 version bits.
  void FormatInfoBits(const TErrorCorrectionLevel& level, std::int32_t mask, TBitArray& bits);
  void VersionInfoBits(std::int32_t version, TBitArray& bits);

  static std::int32_t SignificantBits(std::uint32_t value);
  // value * x^(degree of g) mod g over GF(2).
  static std::uint32_t BchRemainder(std::uint32_t value, std::uint32_t generator);
  static bool IsUnset(int cell) { return cell == -1; }

 private:
  // Writes `rows` x `columns` cells of `pattern` at (x, y); each must be unset.
  template <std::size_t Rows, std::size_t Columns>
  void PlacePattern(const std::uint8_t (&pattern)[Rows][Columns], std::int32_t x, std::int32_t y,
                    TByteMatrix& matrix);
};

// Alignment pattern centre coordinates of a version (1 to 40): up to 7,
// -1 beyond the version's count.
const std::int32_t* AlignmentCentres(std::int32_t version);

struct TCellPosition {
  std::int32_t x, y;
};

// Where format bit k (of value 2^k) goes in a symbol of side n: copy 0
// beside the top-left finder, copy 1 split between the other two.
TCellPosition FormatInfoCell(std::int32_t k, int copy, std::int32_t n);

// Visits the unset cells of `matrix` in the order the codeword bits fill
// them: two-column strips from the right edge, up and down in turn,
// stepping over the vertical timing column.
template <typename Visit>
void ForEachDataCell(const TByteMatrix& matrix, Visit visit) {
  const std::int32_t n = matrix.Width();
  std::int32_t direction = -1;
  std::int32_t y = n - 1;
  for (std::int32_t x = n - 1; x > 0; x -= 2) {
    if (x == 6) x = 5;
    for (; y >= 0 && y < n; y += direction) {
      if (TMatrixUtil::IsUnset(matrix.Cell(x, y))) visit(x, y);
      if (TMatrixUtil::IsUnset(matrix.Cell(x - 1, y))) visit(x - 1, y);
    }
    direction = -direction;
    y += direction;
  }
}

}  // namespace qr
