#include "machineid/system.h"

#include "machineid/GDS.h"
#include "machineid/platform_sources.h"

namespace mc {

std::uint32_t PlatformFamily() {
  static const std::uint32_t family = SystemPlatform().version.PlatformId();
  return family;
}

PortSeam& SystemPorts() {
  static FloatingBusPorts ports;
  return ports;
}

const CnIpUnit& SystemCnIpUnit() {
  static CnIpUnit unit(SystemPlatform().modules);
  return unit;
}

MachineIdSources& SystemMachineIdSources() {
  // The units start in order on first use and end when the program does.
  static const std::uint32_t family = PlatformFamily();
  static PlatformMachineIdSources sources(SystemPlatform(), SystemPorts(), SystemCnIpUnit(),
                                          family);
  return sources;
}

std::string GetPrimaryMachineId() { return GetPrimaryMachineId(SystemMachineIdSources()); }
std::string GetSecondaryMachineId() { return GetSecondaryMachineId(SystemMachineIdSources()); }

}  // namespace mc
