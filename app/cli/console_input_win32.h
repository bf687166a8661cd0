// Standard input of a Windows console as UTF-8 bytes, read with
// ReadConsoleW. Read as bytes, a console gives them in its input code page,
// and older consoles (Windows 7's among them) mangle every non-ASCII
// character when that code page is UTF-8.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>

namespace mc::win32 {

class ConsoleInputBuffer final : public std::streambuf {
 public:
  // Reads up to `capacity` UTF-16 units into `units`; how many it read, 0
  // at the end of the input or on an error.
  using Reader = std::function<std::size_t(wchar_t* units, std::size_t capacity)>;

  explicit ConsoleInputBuffer(Reader read);
  // ReadConsoleW on `console`.
  static Reader ConsoleReader(HANDLE console);

 protected:
  int_type underflow() override;

 private:
  Reader read_;
  std::string bytes_;
  // A high surrogate that ended a read: its low half comes with the next.
  wchar_t pendingHighSurrogate_ = 0;
};

// Whether standard input is a console, not a pipe or a file.
bool StandardInputIsConsole();

}  // namespace mc::win32
