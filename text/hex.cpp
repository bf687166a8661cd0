#include "text/hex.h"

#include <algorithm>

namespace mc {

std::string HexDigits(std::uint64_t value, int digits, HexCase letters) {
  const char* alphabet = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text += alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.append(static_cast<std::size_t>(digits) - text.size(), '0');
  std::reverse(text.begin(), text.end());
  return text;
}

}  // namespace mc
