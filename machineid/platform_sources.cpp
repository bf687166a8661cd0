#include "machineid/platform_sources.h"

#include "machineid/CnHardWareInfo.h"
#include "machineid/drive_queries.h"

namespace mc {

PlatformMachineIdSources::PlatformMachineIdSources(PlatformSeams& platform, PortSeam& ports,
                                                   const CnIpUnit& cnIpUnit,
                                                   std::uint32_t platformFamily)
    : platform_(platform), ports_(ports), cnIpUnit_(cnIpUnit), platformFamily_(platformFamily) {}

DriveIdentity PlatformMachineIdSources::ReadDriveIdentity(int driveIndex) {
  return mc::ReadDriveIdentity({platform_.device, ports_, platformFamily_},
                               static_cast<std::uint16_t>(driveIndex));
}

std::string PlatformMachineIdSources::ReadScsiUnitSerial(int driveIndex) {
  return mc::ReadScsiUnitSerial({platform_.device, ports_, platformFamily_},
                                static_cast<std::uint16_t>(driveIndex));
}

std::string PlatformMachineIdSources::ReadAdapterAddress() {
  const TCnIp ip(nullptr, {platform_.modules, platform_.uuid, platform_.sockets, cnIpUnit_,
                           platformFamily_});
  return ip.Mac_Address();
}

std::string PlatformMachineIdSources::ReadFirstProcessorId() {
  const TCnCpuId cpu(platform_.processors);
  return cpu.FirstProcessorId();
}

std::uint32_t PlatformFamily() {
  static const std::uint32_t family = SystemPlatform().version.PlatformId();
  return family;
}

MachineIdSources& SystemMachineIdSources() {
  // The units start in order on first use and end when the program does.
  static FloatingBusPorts ports;
  static const std::uint32_t family = PlatformFamily();
  static CnIpUnit cnIpUnit(SystemPlatform().modules);
  static PlatformMachineIdSources sources(SystemPlatform(), ports, cnIpUnit, family);
  return sources;
}

}  // namespace mc
