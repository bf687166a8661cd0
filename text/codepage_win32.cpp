// Code page conversions through the Win32 functions. The ANSI code page is
// the system's (936 on Chinese systems). WC_NO_BEST_FIT_CHARS and the
// used-default flag catch every character the code page cannot hold,
// which a plain conversion would turn into '?' or a look-alike.
#include <windows.h>

#include <string>

#include "text/codepage.h"
#include "text/codepage_detail.h"

namespace mc {

namespace {

using namespace codepage_detail;

// UTF-16 of `bytes` in `codePage`, or false where a byte sequence is invalid.
bool ToWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      wide.data(), length);
  return true;
}

// `wide` in `codePage`; false when a character has no exact counterpart.
bool FromWide(UINT codePage, std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  BOOL usedDefault = FALSE;
  const bool exact = codePage != CP_UTF8;
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          nullptr, exact ? &usedDefault : nullptr);
  if (length <= 0 || usedDefault) return false;
  bytes.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                      length, nullptr, nullptr);
  return true;
}

[[noreturn]] void ThrowUtf8Failure(std::string_view utf8) {
  // The first character that does not decode, or does not convert.
  for (std::size_t offset = 0; offset < utf8.size();) {
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[offset]));
    std::wstring wide;
    if (length == 0 || offset + length > utf8.size() ||
        !ToWide(CP_UTF8, utf8.substr(offset, length), wide)) {
      throw InvalidUtf8Byte(static_cast<unsigned char>(utf8[offset]), offset);
    }
    std::string ansi;
    if (!FromWide(CP_ACP, wide, ansi)) {
      char32_t codePoint = wide[0];
      if (wide.size() == 2) codePoint = 0x10000 + ((wide[0] - 0xD800) << 10) + (wide[1] - 0xDC00);
      throw UnrepresentableCharacter(std::string(utf8.substr(offset, length)), codePoint, offset);
    }
    offset += length;
  }
  throw TextConversionError("the text cannot be converted", "", 0, 0);
}

[[noreturn]] void ThrowAnsiFailure(std::string_view ansi) {
  for (std::size_t offset = 0; offset < ansi.size();) {
    const auto lead = static_cast<BYTE>(ansi[offset]);
    const std::size_t length = IsDBCSLeadByteEx(CP_ACP, lead) ? 2 : 1;
    std::wstring wide;
    if (offset + length > ansi.size() || !ToWide(CP_ACP, ansi.substr(offset, length), wide)) {
      throw NotACodePageCharacter(lead, offset);
    }
    offset += length;
  }
  throw TextConversionError("the text is not in code page " + AnsiCodePageName(), "", 0, 0);
}

}  // namespace

std::string AnsiCodePageName() { return std::to_string(GetACP()); }

std::string Utf8ToAnsi(std::string_view utf8) {
  std::wstring wide;
  std::string ansi;
  if (!ToWide(CP_UTF8, utf8, wide) || !FromWide(CP_ACP, wide, ansi)) ThrowUtf8Failure(utf8);
  return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::wstring wide;
  std::string utf8;
  if (!ToWide(CP_ACP, ansi, wide)) ThrowAnsiFailure(ansi);
  FromWide(CP_UTF8, wide, utf8);
  return utf8;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::wstring wide;
  if (!ToWide(CP_ACP, ansi, wide)) ThrowAnsiFailure(ansi);
  return std::u16string(wide.begin(), wide.end());
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
  if (const std::size_t unpaired = FirstUnpairedSurrogate(utf16);
      unpaired != std::u16string_view::npos) {
    throw UnpairedSurrogate(unpaired);
  }
  const std::wstring wide(utf16.begin(), utf16.end());
  std::string utf8;
  if (!FromWide(CP_UTF8, wide, utf8)) throw UnpairedSurrogate(0);
  return Utf8ToAnsi(utf8);
}

}  // namespace mc
