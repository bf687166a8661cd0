// Whether a Windows test program runs under Wine, whose system libraries
// differ from Windows' in a few documented ways; false on every other
// system.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace mc::test_support {

inline bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace mc::test_support
