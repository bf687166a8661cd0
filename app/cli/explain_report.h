// machinecode --explain and --check-stability: the machine identifier's
// sources, and how they held over many readings, as text or JSON.
#pragma once

#include <iosfwd>

#include "machineid/explain.h"
#include "machineid/stability.h"

namespace mc {

// `special` is --special: whether the secondary identifier is asked for.
void PrintExplanation(const MachineIdExplanation& explanation, bool special, std::ostream& out);
void PrintExplanationJson(const MachineIdExplanation& explanation, std::ostream& out);

void PrintStability(const StabilityReport& report, std::ostream& out);
void PrintStabilityJson(const StabilityReport& report, std::ostream& out);

}  // namespace mc
