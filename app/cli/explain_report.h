// machinecode --explain: the machine identifier's sources as text or JSON.
#pragma once

#include <iosfwd>

#include "machineid/explain.h"

namespace mc {

// `special` is --special: whether the secondary identifier is asked for.
void PrintExplanation(const MachineIdExplanation& explanation, bool special, std::ostream& out);
void PrintExplanationJson(const MachineIdExplanation& explanation, bool special,
                          std::ostream& out);

}  // namespace mc
