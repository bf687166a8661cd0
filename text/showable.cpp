#include "text/showable.h"

#include <algorithm>

#include "text/codepage.h"
#include "text/hex.h"

namespace mc {

namespace {

std::string HexEscape(unsigned char byte) { return "\\x" + HexDigits(byte, 2); }

// The length of the well-formed UTF-8 sequence at the start of `text`
// (shortest form, no surrogate, at most U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  }
  const auto second = static_cast<unsigned char>(text[1]);
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // a surrogate
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // beyond U+10FFFF
  return length;
}

std::string Escaped(std::string_view utf8, bool backslashes) {
  std::string escaped;
  escaped.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = Utf8SequenceLength(utf8.substr(i));
    if (utf8[i] == '\\' && backslashes) {
      escaped += "\\\\";
    } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
      escaped += HexEscape(byte);  // a control, or a byte that is no UTF-8
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      // A C1 control (U+0080 to U+009F): terminals take some as commands.
      escaped += "\\u{00" + HexDigits(static_cast<unsigned char>(utf8[i + 1]), 2) + "}";
    } else {
      escaped.append(utf8.substr(i, length));
    }
    i += std::max<std::size_t>(length, 1);
  }
  return escaped;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view utf8) { return Escaped(utf8, true); }

std::string ShowableArgument(std::string_view utf8) { return Escaped(utf8, false); }

std::string ShowableUtf8(std::string_view ansi) {
  std::string shown;
  std::size_t i = 0;
  while (i < ansi.size()) {
    try {
      shown += EscapeControlCharacters(AnsiToUtf8(ansi.substr(i)));
      break;
    } catch (const TextConversionError& e) {
      // Everything before the faulty byte converts; the byte is escaped and
      // the conversion goes on after it.
      shown += EscapeControlCharacters(AnsiToUtf8(ansi.substr(i, e.offset())));
      shown += HexEscape(static_cast<unsigned char>(ansi[i + e.offset()]));
      i += e.offset() + 1;
    }
  }
  return shown;
}

std::string QuotedShowableUtf8(std::string_view ansi) { return "\"" + ShowableUtf8(ansi) + "\""; }

}  // namespace mc
