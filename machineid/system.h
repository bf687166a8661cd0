// This machine: the sources that the backend of the build (machineid/linux
// or machineid/win32) reads it through, each started on first use and
// ended when the program ends. Only the programs reach the machine through
// here; everything else takes its sources as arguments.
#pragma once

#include <string>

#include "machineid/processors.h"
#include "machineid/sources.h"

namespace mc {

// The hardware queries of this machine; defined by the backend.
MachineIdSources& SystemMachineIdSources();
// Its processors, for the stability check's moves; defined by the backend.
ProcessorSeam& SystemProcessors();

// The compositions of GDS.h over SystemMachineIdSources().
std::string GetPrimaryMachineId();
std::string GetSecondaryMachineId();

}  // namespace mc
