// This machine: the platform's seams as the backend of the build answers
// them (machineid/linux or machineid/win32), and the units and sources made
// over them, each started on first use and ended when the program ends.
// Only the programs reach the machine through here; everything else takes
// its seams or sources as arguments.
#pragma once

#include <cstdint>
#include <string>

#include "machineid/CnIP.h"
#include "machineid/legacy_ports.h"
#include "machineid/platform.h"
#include "machineid/sources.h"

namespace mc {

// Defined by the backend.
PlatformSeams& SystemPlatform();

// dwPlatformId of the running system, read once, at the first call.
std::uint32_t PlatformFamily();

// The ports of the 9x drive query and the adapter address unit.
PortSeam& SystemPorts();
const CnIpUnit& SystemCnIpUnit();

// The hardware queries over SystemPlatform().
MachineIdSources& SystemMachineIdSources();

// GDS.h's secondary machine identifier, over this machine's sources.
std::string GetSecondaryMachineId();

}  // namespace mc
