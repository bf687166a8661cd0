#include "text/locale_text.h"

namespace mc {

std::string LocaleToUtf8(const LocaleCharset& charset, std::string_view text) {
  std::string utf8;
  charset.ToUtf8(text, true, true, utf8);
  return utf8;
}

bool LocaleCharset::Shows(std::string_view utf8) const {
  if (!Converts()) return true;
  // What the set cannot show comes out escaped as \u{XXXX}.
  std::string local;
  FromUtf8(utf8, true, local);
  std::string back;
  ToUtf8(local, true, false, back);
  return back == utf8;
}

}  // namespace mc
