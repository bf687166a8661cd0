#include "machineid/win32/system_libraries.h"

#include <string>

namespace mc::win32 {

namespace {

// Looked up at run time: a static import of it would stop the program from
// starting at all on a Windows 7 without the update.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFunction FindSetDefaultDllDirectories() {
  // kernel32 is in every process already; this loads nothing.
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
}

}  // namespace

LibrarySearch SystemLibrarySearch() {
  static const LibrarySearch search = FindSetDefaultDllDirectories() != nullptr
                                          ? LibrarySearch::kSystemDirectoryFlag
                                          : LibrarySearch::kFullPath;
  return search;
}

void ProtectLibrarySearch() {
  if (const SetDefaultDllDirectoriesFunction restrict = FindSetDefaultDllDirectories()) {
    restrict(LOAD_LIBRARY_SEARCH_SYSTEM32);
  } else {
    SetDllDirectoryW(L"");
  }
}

HMODULE LoadSystemLibrary(const char* name, LibrarySearch how) {
  if (how == LibrarySearch::kSystemDirectoryFlag) {
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::string path = std::string(directory, length) + "\\" + name;
  return LoadLibraryA(path.c_str());
}

HMODULE LoadSystemLibrary(const char* name) {
  return LoadSystemLibrary(name, SystemLibrarySearch());
}

}  // namespace mc::win32
