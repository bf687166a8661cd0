#include <windows.h>

#include <cstdlib>

#include "app/cli/colours.h"

namespace mc {

bool StandardErrorTakesColours() {
  if (!ColoursWanted(std::getenv("NO_COLOR"), std::getenv("TERM"))) return false;
  // A console takes escapes once virtual terminal processing is on; older
  // consoles refuse the mode and would show the escapes as text.
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return false;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace mc
