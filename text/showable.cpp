#include "text/showable.h"

#include "text/codepage.h"
#include "text/hex.h"

namespace mc {

namespace {

std::string HexEscape(unsigned char byte) { return "\\x" + HexDigits(byte, 2); }

}  // namespace

namespace {

std::string Escaped(std::string_view utf8, bool backslashes) {
  std::string escaped;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if (c == '\\' && backslashes) {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      escaped += HexEscape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // A C1 control (U+0080 to U+009F): terminals take some as commands.
      escaped += "\\u{00" + HexDigits(next, 2) + "}";
      ++i;
    } else {
      escaped += c;
    }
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

std::string JsonString(std::string_view utf8) {
  std::string json = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': json += "\\\""; break;
      case '\\': json += "\\\\"; break;
      case '\n': json += "\\n"; break;
      case '\r': json += "\\r"; break;
      case '\t': json += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", byte);
          json += escape;
        } else {
          json += c;
        }
    }
  }
  return json + "\"";
}

}  // namespace mc
