// How the elevated programs load DLLs: from the system directory, never
// from the program's folder or the current directory, where anyone may
// have planted a DLL of the same name.
#pragma once

#include <windows.h>

namespace mc::win32 {

enum class LibrarySearch {
  // LoadLibraryEx with LOAD_LIBRARY_SEARCH_SYSTEM32: Windows 8 and later,
  // and Windows 7 or Vista with update KB2533623.
  kSystemDirectoryFlag,
  // LoadLibrary with the full path into the system directory: every
  // Windows, for systems without that update.
  kFullPath,
};

// The way this system allows, found once: the flag exists exactly where
// SetDefaultDllDirectories does.
LibrarySearch SystemLibrarySearch();

// Run first at start-up. Where the system allows it, the DLLs that the
// program and the system load for it come from the system directory only;
// elsewhere the current directory at least leaves the search.
void ProtectLibrarySearch();

// Loads a DLL of the system directory by its file name; nullptr when it
// does not load. The one-argument form goes the way the system allows.
HMODULE LoadSystemLibrary(const char* name, LibrarySearch how);
HMODULE LoadSystemLibrary(const char* name);

}  // namespace mc::win32
