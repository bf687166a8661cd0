#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <memory>
#include <new>

#include "text/standard_streams_detail.h"
#include "win32/wide_text.h"

namespace mc::standard_streams_detail {

std::array<bool, 3> HoldStandardDescriptors() {
  // A file opened later never takes a standard handle's place here; a
  // missing handle only needs telling (`> NUL` is a handle and works).
  constexpr DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  std::array<bool, 3> closed{};
  for (int i = 1; i < 3; ++i) {
    const HANDLE handle = GetStdHandle(kHandles[i]);
    closed[i] = handle == nullptr || handle == INVALID_HANDLE_VALUE;
  }
  return closed;
}

long ReadStandardInput(char* buffer, std::size_t size) {
  return _read(0, buffer, static_cast<unsigned>(size));
}

// The C runtime's stream has reported its errors by its flush.
int CloseStandardDescriptor(int) { return 0; }

std::vector<std::string> Utf8Arguments(int, char**, const LocaleCharset&) {
  struct LocalFreer {
    void operator()(LPWSTR* words) const { LocalFree(words); }
  };
  int count = 0;
  const std::unique_ptr<LPWSTR[], LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!wide) throw std::bad_alloc();  // it fails for want of memory alone
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  return arguments;
}

}  // namespace mc::standard_streams_detail
