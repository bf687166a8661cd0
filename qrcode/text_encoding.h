// TQRTextEncoding: how the encoder carries a text, the one setting of the
// encoder that its callers choose.
#pragma once

#include <cstdint>

namespace qr {

// A mode chosen from the text, or a fixed one.
enum TQRTextEncoding : std::uint8_t {
  qteAuto,
  qteNumeric,
  qteAlphanumeric,
  qteLatin1,       // one byte per UTF-16 code unit up to 0xFF
  qteUtf8WithBom,  // EF BB BF, then UTF-8
  qteUtf8,
};

}  // namespace qr
