// TQRCodeGenerator, the encoder's front: a text, an encoding and a quiet
// zone in, a square grid of dark and light modules out, asked by row and
// column. Every change of a setting encodes the text again, at level L.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qrcode/encoder.h"

namespace qr {

using T2DBooleanArray = std::vector<std::vector<bool>>;

// The symbol's modules for `text` at level L, column first ([x][y], true
// for dark); empty when no symbol can be made.
T2DBooleanArray GenerateModules(const std::u16string& text, TQRTextEncoding encoding);

class TQRCodeGenerator {
 public:
  static constexpr std::int32_t kMaxQuietZone = 100;

  TQRCodeGenerator() = default;

  const std::u16string& Text() const { return text_; }
  // A different text is stored and encoded; the same text does nothing.
  void SetText(const std::u16string& text);
  TQRTextEncoding TextEncoding() const { return textEncoding_; }
  void SetTextEncoding(TQRTextEncoding encoding);
  std::int32_t QuietZoneWidth() const { return quietZoneWidth_; }
  // A different width within 0 .. 100 is stored and encoded; any other
  // value is ignored.
  void SetQuietZoneWidth(std::int32_t width);

  // The grid's extents, quiet zone included; 0 before the first encode.
  std::int32_t RowCount() const { return rowCount_; }
  std::int32_t ColumnCount() const { return columnCount_; }
  // Whether the module at `row`, `column` of the grid is dark; the quiet
  // zone and everything outside the grid read light.
  bool IsDark(std::int32_t row, std::int32_t column) const;

  const T2DBooleanArray& DarkModules() const { return darkModules_; }
  // How many times the text was encoded.
  int BuildCount() const { return buildCount_; }

 private:
  void Rebuild();

  std::u16string text_;
  std::int32_t rowCount_ = 0;
  std::int32_t columnCount_ = 0;
  TQRTextEncoding textEncoding_ = qteAuto;
  std::int32_t quietZoneWidth_ = 4;
  T2DBooleanArray darkModules_;
  int buildCount_ = 0;
};

}  // namespace qr
