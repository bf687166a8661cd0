// The code page conversions on any bytes:
//  - as UTF-8: either they convert to code page 936 and back to the same
//    bytes (and through UTF-16 to the same code page bytes), or the
//    refusal names where: the text before it converts, and a character
//    the code page lacks is named as it stands in the input, with its
//    U+ label in the message;
//  - as code page bytes: either they convert to well-formed UTF-8 that
//    converts back to the same bytes, or the refusal's offset lies in the
//    input and the bytes before it convert.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "text/codepage.h"

namespace {

using mc::fuzz::IsUtf8;

bool ConvertsFromUtf8(std::string_view utf8) {
  try {
    mc::Utf8ToAnsi(utf8);
    return true;
  } catch (const mc::TextConversionError&) {
    return false;
  }
}

bool ConvertsFromAnsi(std::string_view ansi) {
  try {
    mc::AnsiToUtf8(ansi);
    return true;
  } catch (const mc::TextConversionError&) {
    return false;
  }
}

void FromUtf8(std::string_view utf8) {
  try {
    const std::string ansi = mc::Utf8ToAnsi(utf8);
    FUZZ_CHECK(IsUtf8(utf8.data(), utf8.size()));
    FUZZ_CHECK(mc::AnsiToUtf8(ansi) == utf8);
    FUZZ_CHECK(mc::Utf16ToAnsi(mc::AnsiToUtf16(ansi)) == ansi);
  } catch (const mc::TextConversionError& e) {
    FUZZ_CHECK(e.offset() < utf8.size());
    FUZZ_CHECK(ConvertsFromUtf8(utf8.substr(0, e.offset())));
    const std::string& character = e.character();
    if (character.empty()) {
      // Not a character at all: no well-formed sequence starts there.
      bool anyForm = false;
      for (std::size_t length = 1; length <= 4 && e.offset() + length <= utf8.size(); ++length) {
        anyForm = anyForm || IsUtf8(utf8.data() + e.offset(), length);
      }
      FUZZ_CHECK(!anyForm);
    } else {
      FUZZ_CHECK(utf8.substr(e.offset(), character.size()) == character);
      FUZZ_CHECK(IsUtf8(character.data(), character.size()));
      FUZZ_CHECK(std::string(e.what()).find(mc::CodePointLabel(e.codePoint())) !=
                 std::string::npos);
    }
  }
}

void FromAnsi(std::string_view ansi) {
  try {
    const std::string utf8 = mc::AnsiToUtf8(ansi);
    FUZZ_CHECK(IsUtf8(utf8.data(), utf8.size()));
    FUZZ_CHECK(mc::Utf8ToAnsi(utf8) == ansi);
  } catch (const mc::TextConversionError& e) {
    FUZZ_CHECK(e.offset() < ansi.size());
    FUZZ_CHECK(ConvertsFromAnsi(ansi.substr(0, e.offset())));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FromUtf8(bytes);
  FromAnsi(bytes);
  return 0;
}
