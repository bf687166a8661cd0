// The machine code that the dialog makes of an identifier and a name, worked
// out apart from the dialog: what a front end's output is checked against.
#pragma once

#include <string>

#include "branding.h"
#include "machinecode/encrypt.h"
#include "text/codepage.h"

namespace mc::test_support {

// `identifier` + "#*" + the name (UTF-8, as typed) in the ANSI code page,
// scrambled and encoded with the build's key.
inline std::string MachineCodeFor(const std::string& identifier, const std::string& utf8Name) {
  return ScrambleAndEncode(identifier + "#*" + Utf8ToAnsi(utf8Name), MachineCodeKey);
}

}  // namespace mc::test_support
