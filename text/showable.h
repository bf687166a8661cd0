// Texts of the machine-code road made fit to show or to put into JSON.
#pragma once

#include <string>
#include <string_view>

namespace mc {

// ANSI bytes as UTF-8 for showing; a byte that is no character of the code
// page (a drive may report any byte) is written as \xNN, and a backslash as
// "\\", so the text stays unambiguous.
std::string ShowableUtf8(std::string_view ansi);

// UTF-8 with its control characters written as \xNN (C0 and DEL, ESC
// among them) or \u{XXXX} (C1, U+0080 to U+009F), and a backslash as
// "\\": text from outside that is echoed to a terminal.
std::string EscapeControlCharacters(std::string_view utf8);

// An argument or a path that the user gave, echoed in a message: its
// control characters escaped as above, its backslashes (a Windows path's
// separators) left as they are, so that the user recognises it.
std::string ShowableArgument(std::string_view utf8);

// A JSON string literal, quotes included.
std::string JsonString(std::string_view utf8);

}  // namespace mc
