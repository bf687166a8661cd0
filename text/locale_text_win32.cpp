// On Windows the programs take their arguments as UTF-16 and set the
// console to UTF-8 themselves: there is nothing to convert.
#include "text/locale_text.h"

namespace mc {

struct LocaleCharset::Converters {};

LocaleCharset::LocaleCharset() = default;
LocaleCharset::~LocaleCharset() = default;
LocaleCharset::LocaleCharset(LocaleCharset&&) noexcept = default;
LocaleCharset& LocaleCharset::operator=(LocaleCharset&&) noexcept = default;

LocaleCharset LocaleCharset::FromEnvironment() { return {}; }
LocaleCharset LocaleCharset::Named(const std::string&) { return {}; }

std::size_t LocaleCharset::ToUtf8(std::string_view input, bool, bool, std::string& utf8) const {
  utf8.append(input);
  return input.size();
}

std::size_t LocaleCharset::FromUtf8(std::string_view input, bool, std::string& local) const {
  local.append(input);
  return input.size();
}

}  // namespace mc
