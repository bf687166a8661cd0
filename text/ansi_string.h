// Helpers over single-byte strings in the ANSI code page. Lengths and
// positions count bytes; a Chinese character in code page 936 counts 2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mc {

// Removes leading and trailing bytes of value 0x20 or less (spaces and
// control characters, NUL included). Bytes of 0x80 and above stay, so the
// trail byte of a double-byte character is never cut.
std::string Trim(std::string_view text);
// Whether Trim removes `c` where it starts or ends a text.
bool IsTrimmedByte(char c);

// The characters of `text` from 1-based `position`, `count` long. Never
// fails: where the text ends earlier it gives what exists, and beyond the
// end (or for a count below 1) the empty text. A position below 1 counts
// as 1.
std::string CopyChars(std::string_view text, long long position, long long count);

// The last `count` characters of `text`, or `text` whole when it is no
// longer than that.
std::string RightChars(std::string_view text, std::size_t count);

// `text` without any occurrence of `removed` (exact byte match).
std::string RemoveAll(std::string_view text, char removed);

}  // namespace mc
