#include "qrcode/generator.h"

#include "qrcode/encoder.h"

namespace qr {

T2DBooleanArray GenerateModules(const std::u16string& text, TQRTextEncoding encoding) {
  const TErrorCorrectionLevel level(TErrorCorrectionLevel::kL);
  TEncoder encoder;
  TQRCode result;
  encoder.EncodeText(text, encoding, level, result);
  const TByteMatrix* modules = result.Modules();
  if (modules == nullptr) return {};
  const auto n = static_cast<std::size_t>(modules->Width());
  // Column after column: entry x * n + y is the cell in column x, row y.
  std::vector<std::uint8_t> dark(n * n);
  std::uint8_t* const columns = dark.data();
  const std::uint8_t* const cells = modules->Grid()[0].data();  // row after row
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) columns[x * n + y] = cells[y * n + x] == 1 ? 1 : 0;
  }
  return T2DBooleanArray(n, n, std::move(dark));
}

void TQRCodeGenerator::SetText(const std::u16string& text) {
  if (text == text_) return;
  text_ = text;
  Rebuild();
}

void TQRCodeGenerator::SetTextEncoding(TQRTextEncoding encoding) {
  if (encoding == textEncoding_) return;
  textEncoding_ = encoding;
  Rebuild();
}

void TQRCodeGenerator::SetQuietZoneWidth(std::int32_t width) {
  if (width == quietZoneWidth_ || width < 0 || width > kMaxQuietZone) return;
  quietZoneWidth_ = width;
  Rebuild();
}

void TQRCodeGenerator::Rebuild() {
  // Encoded first, assigned after: an exception leaves the old grid.
  T2DBooleanArray modules = GenerateModules(text_, textEncoding_);
  darkModules_ = std::move(modules);
  rowCount_ = columnCount_ = static_cast<std::int32_t>(darkModules_.size()) + 2 * quietZoneWidth_;
  ++buildCount_;
}

bool TQRCodeGenerator::IsDark(std::int32_t row, std::int32_t column) const {
  const std::int32_t r = row - quietZoneWidth_;
  const std::int32_t c = column - quietZoneWidth_;
  if (r < 0 || c < 0 || r >= rowCount_ - 2 * quietZoneWidth_ ||
      c >= columnCount_ - 2 * quietZoneWidth_) {
    return false;
  }
  return darkModules_[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
}

}  // namespace qr
