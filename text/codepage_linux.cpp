// Code page conversions through iconv. The ANSI code page here is 936, the
// one the Windows program uses on Chinese systems (iconv's "CP936": GBK with
// 0x80 as the euro sign).
#include <cstring>
#include <string>

#include "text/codepage.h"
#include "text/codepage_detail.h"
#include "text/iconv_linux.h"

namespace mc {

namespace {

using namespace codepage_detail;
using iconv_detail::DecodeOneUtf8;
using iconv_detail::Iconv;

constexpr const char* kAnsiCharset = "CP936";

// Names the first character of `utf8` that is no UTF-8, does not convert,
// or does not come back from the code page as itself.
[[noreturn]] void ThrowUtf8Failure(std::string_view utf8) {
  Iconv toAnsi(kAnsiCharset, "UTF-8");
  Iconv toUtf8("UTF-8", kAnsiCharset);
  std::string ansi, back;
  for (std::size_t offset = 0; offset < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[offset]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 0 || offset + length > utf8.size()) throw InvalidUtf8Byte(lead, offset);
    const std::string_view character = utf8.substr(offset, length);
    toAnsi.Convert(character, ansi);
    toUtf8.Convert(ansi, back);
    if (back != character) {
      const char32_t codePoint = DecodeOneUtf8(character);
      if (codePoint == 0) throw InvalidUtf8Byte(lead, offset);
      throw UnrepresentableCharacter(std::string(character), codePoint, offset);
    }
    offset += length;
  }
  throw TextConversionError("the text cannot be converted to code page " + AnsiCodePageName(), "",
                            0, 0);
}

[[noreturn]] void ThrowAnsiFailure(std::string_view ansi, std::size_t offset) {
  throw NotACodePageCharacter(static_cast<unsigned char>(ansi[offset]), offset);
}

// All of `input` converted, or `fail` called with the offset where the
// conversion stopped.
template <typename Failure>
std::string ConvertAll(const char* to, const char* from, std::string_view input, Failure fail) {
  Iconv converter(to, from);
  std::string output;
  const std::size_t done = converter.Convert(input, output);
  if (done != input.size()) fail(input, done);
  return output;
}

}  // namespace

std::string AnsiCodePageName() { return "936"; }

std::string Utf8ToAnsi(std::string_view utf8) {
  Iconv converter(kAnsiCharset, "UTF-8");
  std::string ansi;
  // glibc's converter drops the tag characters (U+E0000 to U+E007F) instead
  // of refusing them, so a text with one would come out shorter without a
  // word: what does not come back is refused like what does not convert.
  if (converter.Convert(utf8, ansi) != utf8.size() || AnsiToUtf8(ansi) != utf8) {
    ThrowUtf8Failure(utf8);
  }
  return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) {
  return ConvertAll("UTF-8", kAnsiCharset, ansi, ThrowAnsiFailure);
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  const std::string bytes = ConvertAll("UTF-16LE", kAnsiCharset, ansi, ThrowAnsiFailure);
  std::u16string utf16(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    utf16[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return utf16;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  if (const std::size_t unpaired = FirstUnpairedSurrogate(utf16);
      unpaired != std::u16string_view::npos) {
    throw UnpairedSurrogate(unpaired);
  }
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t unit : utf16) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  const std::string utf8 =
      ConvertAll("UTF-8", "UTF-16LE", bytes,
                 [](std::string_view, std::size_t done) { throw UnpairedSurrogate(done / 2); });
  return Utf8ToAnsi(utf8);
}

}  // namespace mc
