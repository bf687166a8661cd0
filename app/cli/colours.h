// Whether machinecode may colour what it draws on the terminal.
#pragma once

#include <string_view>

namespace mc {

// Whether colour escapes are wanted on a terminal: NO_COLOR unset or empty
// (no-color.org) and TERM other than "dumb". Null for an unset variable.
constexpr bool ColoursWanted(const char* noColor, const char* term) {
  return (noColor == nullptr || *noColor == '\0') &&
         (term == nullptr || std::string_view(term) != "dumb");
}

// Whether the QR picture on standard error may have colour escapes:
// standard error is a terminal that takes them, and ColoursWanted.
bool StandardErrorTakesColours();

}  // namespace mc
