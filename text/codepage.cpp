#include "text/codepage.h"

#include <cstdio>

namespace mc {

std::string CodePointLabel(char32_t codePoint) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(codePoint));
  return buffer;
}

}  // namespace mc
