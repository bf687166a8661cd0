// How the tool makes a machine code, for every front end: the name
// checked, the identifier chosen, identifier and name scrambled. The main
// dialog, the command line and libmachinecode all make it here, so a name
// on a machine gets the same code, or the same refusal, everywhere.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "app/refusals.h"
#include "machinecode/code_text.h"
#include "machineid/sources.h"

namespace mc {

// The most UTF-8 such a name takes: 3 bytes for a Chinese character's 2.
// Past it a name is refused before it is converted.
inline constexpr std::size_t kMaximumNameUtf8Bytes = kMaximumNameBytes / 2 * 3;

// The name as the user gave it (UTF-8) in the ANSI code page, without a
// UTF-8 byte order mark at its start, trimmed; or why it cannot be taken.
// Refused in this order: too long, made only of characters that show
// nothing, not encodable, too long in the code page, a control character
// inside, shorter than kMinimumNameBytes.
std::variant<std::string, Refusal> CheckName(std::string_view utf8);

// The identifier the code is made from: the primary, or the secondary
// where the primary is too short or `special` (the check box 特殊处理)
// asks for it. The primary is read first in either case. Refused where a
// source the chosen identifier rests on cannot be read from here.
std::variant<std::string, Refusal> ChooseIdentifier(MachineIdSources& sources, bool special);

// The machine code of `name` on the machine of `sources`, or why none is
// made. `readName` gives the name as the user gave it (UTF-8): it is asked
// and checked before any source is read, and asked and checked again after
// the identifier is chosen, as the dialog reads its box again then.
std::variant<std::string, Refusal> MakeMachineCode(MachineIdSources& sources,
                                                   const std::function<std::string()>& readName,
                                                   bool special);
std::variant<std::string, Refusal> MakeMachineCode(MachineIdSources& sources, std::string_view name,
                                                   bool special);

}  // namespace mc
