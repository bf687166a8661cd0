/*
 * Hands the running machine's sources to the overloads that take them as an argument.
 */
#include "machineid/system.h"

#include "machineid/GDS.h"

namespace mc {

std::string GetPrimaryMachineId() { return GetPrimaryMachineId(SystemMachineIdSources()); }
std::string GetSecondaryMachineId() { return GetSecondaryMachineId(SystemMachineIdSources()); }

}  // namespace mc
