/*
 * Feeds a stream with UTF-8 bytes made from the UTF-16 units of a console. When the bytes run out,
 * underflow asks the Reader for more units, converts them and points the get area into bytes_,
 * which must stay unchanged until the next refill. A high surrogate at the end of a read is held
 * back for the following one.
 */
#include "app/cli/console_input_win32.h"

#include <utility>

#include "win32/wide_text.h"

namespace mc::win32 {

namespace {

constexpr std::size_t kUnitsPerRead = 1024;
constexpr wchar_t kEndOfInput = 0x1A;  // Ctrl+Z, the console's end of input

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

ConsoleInputBuffer::ConsoleInputBuffer(Reader read) : read_(std::move(read)) {}

ConsoleInputBuffer::Reader ConsoleInputBuffer::ConsoleReader(HANDLE console) {
  return [console](wchar_t* units, std::size_t capacity) -> std::size_t {
    DWORD read = 0;
    if (!ReadConsoleW(console, units, static_cast<DWORD>(capacity), &read, nullptr)) return 0;
    return read;
  };
}

ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  std::wstring units;
  if (pendingHighSurrogate_ != 0) units += std::exchange(pendingHighSurrogate_, 0);
  wchar_t chunk[kUnitsPerRead];
  const std::size_t read = read_(chunk, kUnitsPerRead);
  if (read == 0 || chunk[0] == kEndOfInput) {
    if (units.empty()) return traits_type::eof();
  } else {
    units.append(chunk, read);
    if (IsHighSurrogate(units.back())) {
      pendingHighSurrogate_ = units.back();
      units.pop_back();
    }
  }
  bytes_ = Utf8(units);
  // A read of a lone high surrogate yields no bytes yet; reporting the end here would cut the
  // input short, so it reads on.
  if (bytes_.empty()) return underflow();
  setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  return traits_type::to_int_type(*gptr());
}

bool StandardInputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

}  // namespace mc::win32
