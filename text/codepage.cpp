#include "text/codepage.h"

#include "text/codepage_detail.h"
#include "text/hex.h"

namespace mc {

namespace codepage_detail {

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::string HexByte(unsigned char byte) { return "0x" + HexDigits(byte, 2); }

}  // namespace codepage_detail

std::string CodePointLabel(char32_t codePoint) { return "U+" + HexDigits(codePoint, 4); }

}  // namespace mc
