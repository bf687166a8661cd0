#include "qrcode/generator.h"

#include <bit>
#include <cstring>

#include "qrcode/encoder.h"

namespace qr {

namespace {

// 1 for a dark cell, 0 for a light or an unset one (0, 1, 255 in; 0 or 1
// out), in each byte of a word.
constexpr std::uint64_t DarkBytes(std::uint64_t cells) {
  return cells & ~(cells >> 1) & 0x0101010101010101ULL;
}

// The n x n cells of a symbol, row after row, into `columns`, column after
// column, dark as 1 and anything else as 0. Blocks of 8 x 8 cells turn as
// eight words of eight bytes.
void DarkByColumn(const std::uint8_t* cells, std::size_t n, std::uint8_t* columns) {
  const std::size_t blocks = std::endian::native == std::endian::little ? n / 8 : 0;
  for (std::size_t by = 0; by < blocks; ++by) {
    for (std::size_t bx = 0; bx < blocks; ++bx) {
      std::uint64_t a[8];
      for (std::size_t r = 0; r < 8; ++r) {
        std::memcpy(&a[r], cells + (8 * by + r) * n + 8 * bx, 8);
        a[r] = DarkBytes(a[r]);
      }
      // Byte k of word r trades places with byte r of word k: halves, then
      // quarters, then single bytes across the diagonal.
      for (std::size_t r : {0, 1, 2, 3}) {
        const std::uint64_t t = ((a[r] >> 32) ^ a[r + 4]) & 0x00000000FFFFFFFFULL;
        a[r] ^= t << 32;
        a[r + 4] ^= t;
      }
      for (std::size_t r : {0, 1, 4, 5}) {
        const std::uint64_t t = ((a[r] >> 16) ^ a[r + 2]) & 0x0000FFFF0000FFFFULL;
        a[r] ^= t << 16;
        a[r + 2] ^= t;
      }
      for (std::size_t r : {0, 2, 4, 6}) {
        const std::uint64_t t = ((a[r] >> 8) ^ a[r + 1]) & 0x00FF00FF00FF00FFULL;
        a[r] ^= t << 8;
        a[r + 1] ^= t;
      }
      for (std::size_t k = 0; k < 8; ++k) {
        std::memcpy(columns + (8 * bx + k) * n + 8 * by, &a[k], 8);
      }
    }
  }
  // The cells outside the whole blocks, one at a time.
  const std::size_t covered = 8 * blocks;
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = y < covered ? covered : 0; x < n; ++x) {
      columns[x * n + y] = cells[y * n + x] == 1 ? 1 : 0;
    }
  }
}

}  // namespace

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
  DarkByColumn(modules->Grid()[0].data(), n, dark.data());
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
