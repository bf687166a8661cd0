// UTF-8 and the UTF-16 of the Win32 wide calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace mc {

inline std::wstring Wide(std::string_view utf8) {
  // The conversion call treats a length of zero as an error, so empty text returns early.
  if (utf8.empty()) return {};
  // The first call only measures. With the size given explicitly no terminator is counted: the two
  // bytes of U+00E9 give a length of 1.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Measures in bytes, again without a terminator: a surrogate pair, two units, needs 4.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

inline std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One more than the length, as GetWindowTextW also writes a terminator; the resize drops it
  // again. "OK" takes 3 units, then 2.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace mc
