// What the tests drive or read that the encoder's callers do not: the
// encodes a generator has run, and a symbol under a mask given rather than
// chosen, to hold against another encoder's symbol under that mask.
#pragma once

#include <cstdint>
#include <string>

#include "qrcode/encoder.h"
#include "qrcode/generator.h"

namespace qr {

struct TQRCodeGeneratorTestPeer {
  static int BuildCount(const TQRCodeGenerator& generator) { return generator.buildCount_; }
};

struct TEncoderTestPeer {
  static void EncodeTextWithMask(TEncoder& encoder, const std::u16string& text,
                                 TQRTextEncoding encoding, const TErrorCorrectionLevel& level,
                                 std::int32_t mask, TQRCode& result) {
    encoder.Encode(text, encoding, level, mask, result);
  }
};

}  // namespace qr
