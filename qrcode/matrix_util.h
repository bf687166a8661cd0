// TMatrixUtil lays a whole symbol out in a matrix: function patterns,
// format and version information, and the codeword bits under a mask.
// It checks its own work and records a violation in Failed rather than
// stopping. TMaskUtil holds the eight data mask conditions.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "qrcode/bit_array.h"
#include "qrcode/byte_matrix.h"
#include "qrcode/versions.h"

namespace qr {

class TMaskUtil {
 public:
  // True where mask 0 .. 7 inverts the module at column x, row y (x, y >= 0).
  static constexpr bool MaskCondition(std::int32_t mask, std::int32_t x, std::int32_t y) {
    switch (mask) {
      case 0: return (x + y) % 2 == 0;
      case 1: return y % 2 == 0;
      case 2: return x % 3 == 0;
      case 3: return (x + y) % 3 == 0;
      case 4: return (x / 3 + y / 2) % 2 == 0;
      case 5: return (x * y) % 2 + (x * y) % 3 == 0;
      case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
      case 7: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
    assert(false && "masks are 0 to 7");
    return false;
  }
  // Every condition repeats after this many columns and this many rows.
  static constexpr std::int32_t kPeriod = 12;
};

struct TCellPosition {
  std::int32_t x, y;
};

class TMatrixUtil {
 public:
  static constexpr std::int32_t kFormatInfoGenerator = 0x537;  // x^10+x^8+x^5+x^4+x^2+x+1
  static constexpr std::int32_t kFormatInfoMask = 0x5412;
  static constexpr std::int32_t kVersionInfoGenerator = 0x1F25;  // x^12+x^11+x^10+x^9+x^8+x^5+x^2+1

  bool Failed = false;

  // Overwrites every cell of `matrix` (side 17 + 4 * version).
  void LayOutSymbol(const TBitArray& dataBits, const TErrorCorrectionLevel& level,
                    std::int32_t version, std::int32_t mask, TByteMatrix& matrix);

  // Everything but the codeword bits, leaving the encoding region unset:
  // the steps of LayOutSymbol before PlaceDataBits.
  void LayOutAllButData(const TErrorCorrectionLevel& level, std::int32_t version, std::int32_t mask,
                        TByteMatrix& matrix);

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
  // The 15 format bits as a word, format bit k of value 2^k.
  static std::uint32_t FormatInfoWord(const TErrorCorrectionLevel& level, std::int32_t mask);
  void VersionInfoBits(std::int32_t version, TBitArray& bits);

  // Where format bit k (0 .. 14, of value 2^k) goes in a symbol of side n:
  // copy 0 beside the top-left finder, copy 1 split between the other two.
  static TCellPosition FormatInfoCell(std::int32_t k, int copy, std::int32_t n);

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

}  // namespace qr
