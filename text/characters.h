// What the name rules need to know of Unicode characters: which of them
// show nothing, and the names of those that a refusal may mention.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mc {

// The code points of `utf8`, or nullopt where it is no valid UTF-8 (the
// code page conversion then names the fault).
std::optional<std::u32string> Utf8CodePoints(std::string_view utf8);

// Whether the character shows nothing where it stands: ASCII spaces and
// control characters, and the white space and zero-width characters
// outside ASCII.
bool ShowsNothing(char32_t codePoint);

// The character's Unicode name for the characters that a refusal may
// mention (the invisible ones, control characters, the full-width Latin
// letters and digits that look like ASCII); empty for the others.
std::string CharacterName(char32_t codePoint);

// "U+200B ZERO WIDTH SPACE", or "U+D55C" where the name is not known here.
std::string CharacterLabel(char32_t codePoint);

}  // namespace mc
