// Hexadecimal digits as this tool writes them in identifiers and messages.
#pragma once

#include <cstdint>
#include <string>

namespace mc {

enum class HexCase { kUpper, kLower };

// `value` in at least `digits` digits, zero-padded on the left: (0xA, 2)
// gives "0A".
std::string HexDigits(std::uint64_t value, int digits, HexCase letters = HexCase::kUpper);

}  // namespace mc
