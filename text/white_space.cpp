/*
 * Recognises white space by its UTF-8 bytes at the front of a text, and strips it by asking again
 * at each position.
 */
#include "text/white_space.h"

namespace mc {

std::size_t WideSpaceAt(std::string_view text) {
  static constexpr std::string_view kWideSpaces[] = {
      "\xC2\xA0",      // U+00A0 NO-BREAK SPACE
      "\xE3\x80\x80",  // U+3000 IDEOGRAPHIC SPACE
      "\xEF\xBB\xBF",  // U+FEFF ZERO WIDTH NO-BREAK SPACE, the byte order mark
  };
  for (const std::string_view space : kWideSpaces) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t WhiteSpaceAt(std::string_view text) {
  if (text.empty()) return 0;
  if (std::string_view(" \t\r\n\v\f").find(text.front()) != std::string_view::npos) return 1;
  return WideSpaceAt(text);
}

std::string WithoutWhiteSpace(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t space = WhiteSpaceAt(text.substr(i)); space > 0) {
      i += space;
    } else {
      // Going on by one byte is enough: the later bytes of a UTF-8 character are 80 to BF, which
      // start no match. "A\xC2\xA0B" is visited at 0, 1 and 3 and gives "AB".
      kept += text[i++];
    }
  }
  return kept;
}

}  // namespace mc
