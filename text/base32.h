// Crockford's base32: the digits 0-9 and the letters A-Z without I, L, O
// and U, five bits a symbol, the first bit of the bytes first. Read back
// as people type it: either case, O as 0, I and L as 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mc {

// The symbols of `bytes`, ceil(8 n / 5) of them; the bits that fill the
// last symbol are zero.
std::string ToCrockfordBase32(std::string_view bytes);

// Whether `c` reads as a symbol: one of the alphabet in either case, or
// O, I or L.
bool IsCrockfordSymbol(char c);

// The bytes of `symbols`, or nullopt where one is no symbol of the
// alphabet, or where the bits past the last whole byte are not zero (a
// symbol too many, or one changed at the end). Nothing is skipped: the
// caller takes out separators and white space first.
std::optional<std::string> FromCrockfordBase32(std::string_view symbols);

}  // namespace mc
