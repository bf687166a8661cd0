// White space that a code picks up on its way from one person to another:
// mail and chat programs and editors wrap it, pad it and mark it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mc {

// The length of the UTF-8 character at the start of `text` that mail and
// chat programs and editors put around or into a code, and that no code
// holds: the no-break space (U+00A0), the ideographic space (U+3000) and
// the byte order mark (U+FEFF) that Notepad writes at the start of a file;
// 0 where `text` starts with none of them.
std::size_t WideSpaceAt(std::string_view text);

// The length of the white space character at the start of `text`: 1 for
// ASCII white space (space, tab, CR, LF, VT, FF), that of WideSpaceAt for
// the others, 0 where `text` starts with none.
std::size_t WhiteSpaceAt(std::string_view text);

// `text` without its white space, wherever it is: a code as it arrives by
// e-mail or chat, with spaces or a line break around it, or a line break
// where a long code was wrapped. The characters of WhiteSpaceAt go.
std::string WithoutWhiteSpace(std::string_view text);

}  // namespace mc
