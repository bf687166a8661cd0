/*
 * Holds what both code page backends share: the checks on UTF-8 lead bytes and surrogate pairs,
 * and the wording of the conversion errors. The error functions build and return the exception,
 * leaving the throw to the caller. The code page's name in the messages comes from the backend in
 * use.
 */
#include "text/codepage.h"

#include "text/codepage_detail.h"
#include "text/hex.h"

namespace mc {

namespace codepage_detail {

// Judges the lead byte only; callers check the trail bytes. 0x80 to 0xBF are trail bytes, 0xC0 and
// 0xC1 could only start overlong forms, and 0xF5 upwards would pass U+10FFFF.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t FirstUnpairedSurrogate(std::u16string_view utf16) {
  const auto high = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto low = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    // The bound is tested before the next unit is read, so a high surrogate at the very end counts
    // as unpaired.
    if (high(utf16[i]) && i + 1 < utf16.size() && low(utf16[i + 1])) {
      // Steps over the low partner, which would otherwise be reported as unpaired on the next
      // round.
      ++i;
    } else if (high(utf16[i]) || low(utf16[i])) {
      return i;
    }
  }
  return std::u16string_view::npos;
}

TextConversionError InvalidUtf8Byte(unsigned char byte, std::size_t offset) {
  // The empty character and code point 0 mark input that decodes to nothing.
  return TextConversionError(
      "invalid UTF-8 byte 0x" + HexDigits(byte, 2) + " at offset " + std::to_string(offset), "", 0,
      offset);
}

TextConversionError UnrepresentableCharacter(const std::string& character, char32_t codePoint,
                                             std::size_t offset) {
  return TextConversionError("character \"" + character + "\" (" + CodePointLabel(codePoint) +
                                 ") cannot be represented in code page " + AnsiCodePageName(),
                             character, codePoint, offset);
}

TextConversionError NotACodePageCharacter(unsigned char byte, std::size_t offset) {
  return TextConversionError("byte 0x" + HexDigits(byte, 2) + " at offset " +
                                 std::to_string(offset) + " is not a character of code page " +
                                 AnsiCodePageName(),
                             "", 0, offset);
}

// Here the offset counts 16-bit units, not bytes.
TextConversionError UnpairedSurrogate(std::size_t index) {
  return TextConversionError("unpaired surrogate at UTF-16 index " + std::to_string(index), "", 0,
                             index);
}

}  // namespace codepage_detail

std::string CodePointLabel(char32_t codePoint) { return "U+" + HexDigits(codePoint, 4); }

}  // namespace mc
