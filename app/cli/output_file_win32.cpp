// output_file.h's Windows part: a handle opened on the path without
// following a link tells what it reaches, CreateFileW with CREATE_NEW makes
// the temporary file, ReplaceFileW or MoveFileExW puts it in place.
#include "app/cli/output_file.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <string>

#include "win32/file_handle.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"

namespace mc {

namespace {

std::string Failure(const std::string& path, std::string_view why) {
  return path + ": " + std::string(why);
}

std::string SystemFailure(const std::string& path, DWORD error) {
  return Failure(path, SystemErrorText(error));
}

// 0, or the error of the write that failed.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return 0;
}

struct Attempt {
  std::string error;
  bool pathChanged = false;
};

bool IsLinkLike(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// A device (NUL, CON, COM1) or a pipe: opened as it is and written into.
Attempt WriteIntoDevice(const std::string& path, const std::wstring& file, std::string_view bytes) {
  Handle device(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device.valid()) return {SystemFailure(path, GetLastError())};
  const DWORD type = GetFileType(device.get());
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) return {{}, true};
  if (const DWORD error = WriteAll(device.get(), bytes)) return {SystemFailure(path, error)};
  return {};
}

// A symbolic link or other reparse point: the system follows it, with its
// own checks, and what it leads to is written in place.
Attempt WriteThroughLink(const std::string& path, const std::wstring& file,
                         std::string_view bytes) {
  Handle reached(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!reached.valid()) return {SystemFailure(path, GetLastError())};
  if (GetFileType(reached.get()) == FILE_TYPE_DISK && !SetEndOfFile(reached.get())) {
    return {SystemFailure(path, GetLastError())};
  }
  if (const DWORD error = WriteAll(reached.get(), bytes)) return {SystemFailure(path, error)};
  if (!reached.Close()) return {SystemFailure(path, GetLastError())};
  return {};
}

// The folder part of `file`, with its separator: the temporary file goes there.
std::wstring FolderOf(const std::wstring& file) {
  const std::size_t end = file.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : file.substr(0, end + 1);
}

// Nothing, or a regular file (`old`): the bytes go to a new file beside the
// path, which then takes its name.
Attempt WriteBeside(const std::string& path, const std::wstring& file, const DWORD* oldAttributes,
                    std::string_view bytes) {
  if (oldAttributes != nullptr && (*oldAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return {Failure(path, "is read-only")};
  }
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  // CREATE_NEW with a random name: no link or file planted there is opened.
  for (int tries = 0; tries < 16 && created == INVALID_HANDLE_VALUE; ++tries) {
    std::array<unsigned char, 8> random{};
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, random.data(), static_cast<ULONG>(random.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return {Failure(path, "no random name could be made for the temporary file")};
    }
    temporary = FolderOf(file) + L".machinecode-";
    for (const unsigned char byte : random) {
      temporary += L"0123456789abcdef"[byte >> 4];
      temporary += L"0123456789abcdef"[byte & 15];
    }
    temporary += L".tmp";
    created = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return {Failure(path, "no file can be made in its folder: " +
                                SystemFailure(Utf8(FolderOf(file)), GetLastError()))};
    }
  }
  if (created == INVALID_HANDLE_VALUE) return {Failure(path, "no temporary file could be made")};
  Handle written(created);
  DWORD error = WriteAll(written.get(), bytes);
  if (error == 0 && !FlushFileBuffers(written.get())) error = GetLastError();
  if (error != 0) {
    // Deleted through its handle: the file this call made, whatever its name.
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (!SetFileInformationByHandle(written.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
      written.Close();
      DeleteFileW(temporary.c_str());
    }
    return {SystemFailure(path, error)};
  }
  if (!written.Close()) {
    error = GetLastError();
    DeleteFileW(temporary.c_str());
    return {SystemFailure(path, error)};
  }
  if (oldAttributes != nullptr) {
    // ReplaceFileW keeps the old file's attributes and security, as the
    // Linux part keeps its mode and owner.
    if (ReplaceFileW(file.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr) ||
        MoveFileExW(temporary.c_str(), file.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
  } else if (MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  error = GetLastError();
  DeleteFileW(temporary.c_str());
  // Something took the name meanwhile: look again.
  if (oldAttributes == nullptr && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return {{}, true};
  }
  return {SystemFailure(path, error)};
}

}  // namespace

std::string WriteFileSafely(const std::string& path, std::string_view bytes) {
  if (path.empty()) return "no file name given";
  const std::wstring file = Wide(path);
  for (int look = 0; look < 4; ++look) {
    // No access asked, the link itself: what is there, without opening a
    // device for writing or a pipe's instance for reading.
    Handle probe(CreateFileW(
        file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    Attempt attempt;
    if (!probe.valid()) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return SystemFailure(path, error);
      attempt = WriteBeside(path, file, nullptr, bytes);
    } else if (const DWORD type = GetFileType(probe.get());
               type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
      probe.Close();
      attempt = WriteIntoDevice(path, file, bytes);
    } else {
      BY_HANDLE_FILE_INFORMATION information{};
      if (!GetFileInformationByHandle(probe.get(), &information)) {
        return SystemFailure(path, GetLastError());
      }
      probe.Close();
      const DWORD attributes = information.dwFileAttributes;
      if (IsLinkLike(attributes)) {
        attempt = WriteThroughLink(path, file, bytes);
      } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Failure(path, "is a folder");
      } else {
        attempt = WriteBeside(path, file, &attributes, bytes);
      }
    }
    if (!attempt.pathChanged) return attempt.error;
  }
  return Failure(path, "kept changing while it was written");
}

bool ReachesStandardOutput(const std::string& path) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == INVALID_HANDLE_VALUE || output == nullptr) return false;
  DWORD mode = 0;
  if (GetFileType(output) == FILE_TYPE_CHAR && GetConsoleMode(output, &mode)) {
    // The console has a few names of its own.
    static constexpr std::array<std::wstring_view, 4> kConsoleNames = {
        L"CON", L"CONOUT$", L"\\\\.\\CON", L"\\\\.\\CONOUT$"};
    std::wstring name = Wide(path);
    for (wchar_t& letter : name) letter = static_cast<wchar_t>(std::towupper(letter));
    for (const std::wstring_view console : kConsoleNames) {
      if (name == console) return true;
    }
    return false;
  }
  if (GetFileType(output) != FILE_TYPE_DISK) return false;
  Handle reached(CreateFileW(Wide(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return reached.valid() && GetFileInformationByHandle(output, &a) &&
         GetFileInformationByHandle(reached.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace mc
