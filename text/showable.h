// Texts of the machine-code road made fit to show or to put into JSON.
#pragma once

#include <string>
#include <string_view>

namespace mc {

// ANSI bytes as UTF-8 for showing; a byte that is no character of the code
// page (a drive may report any byte) is written as \xNN, and a backslash as
// "\\", so the text stays unambiguous.
std::string ShowableUtf8(std::string_view ansi);
// ShowableUtf8 between double quotes, as the reports show a value, so that
// its leading and trailing spaces and an empty value can be seen.
std::string QuotedShowableUtf8(std::string_view ansi);

// Text from outside (any bytes, UTF-8 mostly) made fit to echo to a
// terminal and to put into JSON: its control characters written as \xNN
// (C0 and DEL, ESC among them) or \u{XXXX} (C1, U+0080 to U+009F), the
// bytes that are no UTF-8 as \xNN each, and a backslash as "\\".
std::string EscapeControlCharacters(std::string_view utf8);

// An argument or a path that the user gave, echoed in a message: its
// control characters escaped as above, its backslashes (a Windows path's
// separators) left as they are, so that the user recognises it.
std::string ShowableArgument(std::string_view utf8);

}  // namespace mc
