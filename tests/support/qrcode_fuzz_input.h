// How the QR encoder's fuzz target reads its input, shared with the test
// that decodes a sample of its inputs with zbar: the first byte chooses the
// encoding (modulo the six settings), the next four are the quiet zone
// width (a little-endian int32, any value), the rest is the text as
// UTF-16LE code units (an odd last byte is dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qrcode/text_encoding.h"

namespace mc::fuzz {

struct QrFuzzInput {
  qr::TQRTextEncoding encoding = qr::qteAuto;
  std::int32_t quietZone = 0;
  std::u16string text;
};

inline QrFuzzInput ReadQrFuzzInput(const std::uint8_t* data, std::size_t size) {
  QrFuzzInput input;
  std::size_t at = 0;
  if (at < size) input.encoding = static_cast<qr::TQRTextEncoding>(data[at++] % 6);
  std::uint32_t quiet = 0;
  for (int shift = 0; shift < 32 && at < size; shift += 8) {
    quiet |= static_cast<std::uint32_t>(data[at++]) << shift;
  }
  input.quietZone = static_cast<std::int32_t>(quiet);
  for (; at + 1 < size; at += 2) {
    input.text.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
  }
  return input;
}

}  // namespace mc::fuzz
