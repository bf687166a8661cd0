// The system's own words for a Win32 error code, for the messages that name
// a failed call's reason.
#pragma once

#include <windows.h>

#include <cwctype>
#include <string>

#include "win32/wide_text.h"

namespace mc {

// In English where the system has it, then the code: "Access is denied. (5)".
inline std::string SystemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<LPWSTR>(&text),
      0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && std::iswspace(words.back())) words.pop_back();
  return (words.empty() ? std::string("Windows error") : Utf8(words)) + " (" +
         std::to_string(error) + ")";
}

}  // namespace mc
