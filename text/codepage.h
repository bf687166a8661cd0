// Conversion between the ANSI code page of the machine-code road and the
// Unicode forms of the world around it: UTF-8 (terminals, Linux, this
// program's own texts) and UTF-16 (Win32, the QR encoder).
//
// The ANSI code page is 936 on Linux and the system's ANSI code page on
// Windows. A conversion never substitutes '?' or a look-alike for what the
// target cannot hold: it throws, naming the character, because a name
// silently changed would give a machine code for a different name.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <string>
#include <string_view>

namespace mc {

class TextConversionError : public std::runtime_error {
 public:
  // `character` is the offending character as UTF-8 when it is a valid one
  // (empty for undecodable input); `offset` its byte offset in the input.
  TextConversionError(const std::string& what, std::string character, char32_t codePoint,
                      std::size_t offset)
      : std::runtime_error(what),
        character_(std::move(character)),
        codePoint_(codePoint),
        offset_(offset) {}

  const std::string& character() const { return character_; }
  char32_t codePoint() const { return codePoint_; }
  std::size_t offset() const { return offset_; }

 private:
  std::string character_;
  char32_t codePoint_;
  std::size_t offset_;
};

// The converter itself cannot be had: iconv finds no module for the code
// page (no gconv folder), or memory runs out while it loads. Not a fault of
// the text, so never taken for a refused name.
class ConverterUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code page's name as shown in messages, e.g. "936".
std::string AnsiCodePageName();

std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::u16string AnsiToUtf16(std::string_view ansi);
std::string Utf16ToAnsi(std::u16string_view utf16);

// "U+XXXX" (at least four upper-case hex digits).
std::string CodePointLabel(char32_t codePoint);

}  // namespace mc
