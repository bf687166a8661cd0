#include "text/locale_text.h"

namespace mc {

std::string LocaleToUtf8(const LocaleCharset& charset, std::string_view text) {
  std::string utf8;
  charset.ToUtf8(text, true, true, utf8);
  return utf8;
}

}  // namespace mc
