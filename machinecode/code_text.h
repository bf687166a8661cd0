// The text that a machine code holds: the machine identifier, the
// separator "#*", then the name. The vendor's decoder splits it where the
// customer's tool joined it, so both sides take the separator from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mc {

inline constexpr std::string_view kIdentifierNameSeparator = "#*";

// The names a code can carry, in code page 936 bytes after trimming: the
// customer's tool refuses others, and the vendor's decoder knows it. 1 MiB
// gives a machine code of about 1.4 million characters.
inline constexpr std::size_t kMinimumNameBytes = 5;
inline constexpr std::size_t kMaximumNameBytes = std::size_t{1} << 20;

// identifier + "#*" + name, nothing escaped: a name that holds the
// separator goes in as it is.
std::string JoinIdentifierAndName(std::string_view identifier, std::string_view name);

// Where the first separator starts in `text`, or npos.
std::size_t FirstSeparatorPlace(std::string_view text);

// The places where a separator starts in `text`: the first, and after it
// each that starts at `reach` or before (where an identifier of at most
// `reach` bytes would end). Nothing escapes the separator, so the first
// place is the identifier's end only where the identifier holds none.
std::vector<std::size_t> SeparatorPlaces(std::string_view text, std::size_t reach);

// Where the name starts after a separator at `place`.
constexpr std::size_t NameStart(std::size_t place) {
  return place + kIdentifierNameSeparator.size();
}

// The identifier and the name of `text` split at the separator at `place`.
std::string_view IdentifierBefore(std::string_view text, std::size_t place);
std::string_view NameAfter(std::string_view text, std::size_t place);

// Whether a separator ends with `byte`, after `previous`: for a reader
// that sees the text a byte at a time. The separator then starts at the
// place of `previous`.
constexpr bool SeparatorEndsWith(char previous, char byte) {
  return previous == kIdentifierNameSeparator[0] && byte == kIdentifierNameSeparator[1];
}
static_assert(kIdentifierNameSeparator.size() == 2, "SeparatorEndsWith reads two bytes");

}  // namespace mc
