// The locale's character set through nl_langinfo(CODESET) and iconv.
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <memory>

#include "text/codepage_detail.h"
#include "text/hex.h"
#include "text/iconv_linux.h"
#include "text/locale_text.h"

namespace mc {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The sets whose text is UTF-8 as it stands: the C locale's ASCII included.
constexpr const char* kUnconvertedSets[] = {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// One descriptor for each direction, opened together: if either cannot be had, the constructor
// throws. The const conversion methods still change their shift state and last error, so two
// threads must not convert through one LocaleCharset at once.
struct LocaleCharset::Converters {
  Converters(const std::string& name)
      : toUtf8("UTF-8", name.c_str()), fromUtf8(name.c_str(), "UTF-8") {}
  iconv_detail::Iconv toUtf8;
  iconv_detail::Iconv fromUtf8;
};

// Defaulted here rather than in the header because destroying the unique_ptr needs Converters
// complete.
LocaleCharset::LocaleCharset() = default;
LocaleCharset::~LocaleCharset() = default;
LocaleCharset::LocaleCharset(LocaleCharset&&) noexcept = default;
LocaleCharset& LocaleCharset::operator=(LocaleCharset&&) noexcept = default;

LocaleCharset LocaleCharset::FromEnvironment() {
  LocaleCharset charset;
  // Must come before nl_langinfo, which reports the character set of the locale now in force.
  if (setlocale(LC_CTYPE, "") == nullptr) return charset;  // no such locale: C
  const char* name = nl_langinfo(CODESET);
  if (name == nullptr || *name == '\0') return charset;
  return Named(name);
}

LocaleCharset LocaleCharset::Named(const std::string& name) {
  LocaleCharset charset;
  for (const char* unconverted : kUnconvertedSets) {
    // The default charset goes back, so Name() says "UTF-8" even when ASCII was asked for.
    if (strcasecmp(name.c_str(), unconverted) == 0) return charset;
  }
  charset.name_ = name;
  charset.converters_ = std::make_unique<Converters>(charset.name_);
  return charset;
}

std::size_t LocaleCharset::ToUtf8(std::string_view input, bool atEnd, bool startOfText,
                                  std::string& utf8) const {
  std::size_t offset = 0;
  if (!Converts()) {
    utf8.append(input);
    return input.size();
  }
  if (startOfText) {
    // In GB18030 the mark's bytes would read as two other characters.
    if (input.starts_with(kUtf8ByteOrderMark)) {
      utf8.append(kUtf8ByteOrderMark);
      offset = kUtf8ByteOrderMark.size();
    } else if (!atEnd && !input.empty() && kUtf8ByteOrderMark.starts_with(input)) {
      // Input such as EF BB may yet become the mark. Taking nothing lets the caller offer it again
      // with more bytes, startOfText still set.
      return 0;
    }
  }
  // Append stops at the first sequence it cannot convert; that one byte is copied raw and
  // conversion resumes after it. A cut character waits for the next call, but at the end its bytes
  // go through this same raw copy.
  while (offset < input.size()) {
    offset += converters_->toUtf8.Append(input.substr(offset), utf8);
    if (offset == input.size()) break;
    if (converters_->toUtf8.lastError() == EINVAL && !atEnd) break;
    utf8 += input[offset++];
  }
  return offset;
}

std::size_t LocaleCharset::FromUtf8(std::string_view input, bool atEnd, std::string& local) const {
  if (!Converts()) {
    local.append(input);
    return input.size();
  }
  // A converter may drop a character instead of refusing it (glibc's do so
  // with the tag characters): what does not come back as itself is escaped.
  const auto convertsBack = [this](std::string_view utf8, std::string& converted) {
    std::string back;
    return converters_->fromUtf8.Convert(utf8, converted) == utf8.size() &&
           converters_->toUtf8.Convert(converted, back) == converted.size() && back == utf8;
  };
  std::string converted;
  // The whole input is tried first; one failure, even a character cut at the end, sends all of it
  // through the loop below. Nothing has reached `local` by then, so nothing is written twice.
  if (convertsBack(input, converted)) {
    local += converted;
    return input.size();
  }
  std::size_t offset = 0;
  while (offset < input.size()) {
    const auto lead = static_cast<unsigned char>(input[offset]);
    const std::size_t length = codepage_detail::Utf8SequenceLength(lead);
    // Counts the bytes really present: with a length of 3, E4 B8 at the end of input gives 2, and
    // is left for the next call unless atEnd.
    std::size_t whole = 1;
    while (whole < length && offset + whole < input.size() &&
           IsContinuation(static_cast<unsigned char>(input[offset + whole]))) {
      ++whole;
    }
    if (length > 1 && whole < length && offset + whole == input.size() && !atEnd) break;
    const std::string_view character = input.substr(offset, whole);
    if (length == 0 || whole < length) {
      local += "\\x" + HexDigits(lead, 2);
      // Steps over the lead alone, so that the byte that broke the sequence is read afresh: E4 41
      // becomes \xE4 and then A.
      ++offset;
    } else if (convertsBack(character, converted)) {
      local += converted;
      offset += length;
    } else if (const char32_t codePoint = iconv_detail::DecodeOneUtf8(character); codePoint != 0) {
      local += "\\u{" + HexDigits(codePoint, 4) + "}";
      offset += length;
    } else {
      local += "\\x" + HexDigits(lead, 2);  // overlong, a surrogate, past U+10FFFF
      ++offset;
    }
  }
  return offset;
}

}  // namespace mc
