// The two compositions of the machine identifier: the hardware-derived text
// to which the main dialog appends "#*" and the name. Both query their
// sources afresh on every call and keep nothing between calls.
#pragma once

#include <string>

#include "machineid/sources.h"
#include "text/ansi_string.h"

namespace mc {

// Drive serial and model; else the unit serial; else what is left of the
// unit serial, the adapter address and two pieces of the processor id.
std::string GetPrimaryMachineId();
std::string GetPrimaryMachineId(MachineIdSources& sources);

// Whether a primary identifier is long enough to be used: at least 5 bytes
// once trimmed. Shorter ones give way to the secondary identifier.
inline constexpr std::size_t kMinimumPrimaryIdBytes = 5;
bool IsUsablePrimaryId(const std::string& primary);

// Processor id without its 0 and F digits, "_", adapter address.
std::string GetSecondaryMachineId();
std::string GetSecondaryMachineId(MachineIdSources& sources);

}  // namespace mc
