// Hexadecimal digits as this tool writes them in identifiers and messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mc {

enum class HexCase { kUpper, kLower };

// `value` in at least `digits` digits, zero-padded on the left: (0xA, 2)
// gives "0A".
std::string HexDigits(std::uint64_t value, int digits, HexCase letters = HexCase::kUpper);

// Two digits a byte, the first byte first: "\x0A\xFF" gives "0aff". The
// exact bytes beside a text shown with \xNN (the JSON output's "..._hex"),
// keys and hashes.
std::string HexOfBytes(std::string_view bytes, HexCase letters = HexCase::kLower);

// The bytes of `digits` (either case, two a byte, nothing else), or nullopt.
std::optional<std::string> BytesOfHex(std::string_view digits);

}  // namespace mc
