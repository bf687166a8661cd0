// The vendor's view of a machine code: the identifier and the name that
// the customer's tool put into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mc {

struct DecodedMachineCode {
  std::string identifier;  // ANSI code page bytes, as composed
  std::string name;        // ANSI code page bytes, all after the first "#*"
};

// `text` without its white space, wherever it is: a code as it arrives by
// e-mail or chat, with spaces or a line break around it, or a line break
// where a long code was wrapped. ASCII white space (space, tab, CR, LF,
// VT, FF) and, in UTF-8, the no-break space (U+00A0) and the ideographic
// space (U+3000) go; no machine code holds any of them.
std::string WithoutWhiteSpace(std::string_view text);

// Decodes and unscrambles `code` and splits it at the first "#*". Throws
// MachineCodeFormatError for a malformed code or one without "#*".
DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key);

}  // namespace mc
