/*
 * Runs the drive, adapter and processor queries over one platform's seams and records why an
 * answer fell short. The drive reads note missing rights and the processor read notes an
 * unreachable processor 0, both in `shortfall_`, which collects until TakeShortfall empties it.
 * MachineOutOfSight returns its explanation directly and records nothing.
 */
#include "machineid/platform_sources.h"

#include <utility>

#include "machineid/CnHardWareInfo.h"
#include "machineid/drive_queries.h"

namespace mc {

PlatformMachineIdSources::PlatformMachineIdSources(PlatformSeams& platform, PortSeam& ports,
                                                   const CnIpUnit& cnIpUnit,
                                                   std::uint32_t platformFamily)
    : platform_(platform), ports_(ports), cnIpUnit_(cnIpUnit), platformFamily_(platformFamily) {}

// Must follow the query directly, while the device seam still reports that query's failure. The
// first detail is kept, so a later drive does not replace it.
void PlatformMachineIdSources::NoteRights() {
  if (platform_.device.LastFailure() == DeviceFailure::kNoRights && shortfall_.rights.empty()) {
    shortfall_.rights = platform_.device.LastFailureDetail();
  }
}

SourceShortfall PlatformMachineIdSources::TakeShortfall() {
  // Hands over the notes and resets them in one step, so a second call straight after returns an
  // empty shortfall.
  return std::exchange(shortfall_, SourceShortfall());
}

std::string ProcessorOutOfReachDetail(const TCnCpuId& cpu) {
  return "it may run on processors " + cpu.AllowedProcessors().List() +
         " only: a cpuset, container, service or job keeps it off processor 0";
}

DriveIdentity PlatformMachineIdSources::ReadDriveIdentity(int driveIndex) {
  // The mc:: is needed: inside the class the bare name would find this method, not the free
  // function.
  DriveIdentity identity = mc::ReadDriveIdentity({platform_.device, ports_, platformFamily_},
                                                 static_cast<std::uint16_t>(driveIndex));
  NoteRights();
  return identity;
}

std::string PlatformMachineIdSources::ReadScsiUnitSerial(int driveIndex) {
  std::string serial = mc::ReadScsiUnitSerial({platform_.device, ports_, platformFamily_},
                                              static_cast<std::uint16_t>(driveIndex));
  NoteRights();
  return serial;
}

std::string PlatformMachineIdSources::ReadAdapterAddress() {
  const TCnIp ip(nullptr, {platform_.modules, platform_.uuid, platform_.sockets, cnIpUnit_,
                           platformFamily_});
  return ip.Mac_Address();
}

// An empty result means that drive 0 or an adapter can be seen; either one is enough.
std::string PlatformMachineIdSources::MachineOutOfSight() {
  // The 9x family's drive query goes to the ports, which always answer.
  if (platformFamily_ != kPlatformWin32NT) return {};
  if (DriveIsThere(platform_.device, 0)) return {};
  // Taken right after the failed check, while the seam still holds the reason.
  const std::string noDrive = platform_.device.LastFailureDetail();
  if (!ReadAdapterAddress().empty()) return {};
  return "no physical drive 0 (" + (noDrive.empty() ? "no such drive" : noDrive) +
         ") and no network adapter backed by a device (the UUID generator gives no adapter's address)";
}

std::string PlatformMachineIdSources::ReadFirstProcessorId() {
  const TCnCpuId cpu(platform_.processors);
  if (cpu.FirstProcessorOutOfReach() && shortfall_.processor.empty()) {
    shortfall_.processor = ProcessorOutOfReachDetail(cpu);
  }
  // The ID is returned whether or not a shortfall was noted, so the caller learns of one only
  // through TakeShortfall.
  return cpu.FirstProcessorId();
}

}  // namespace mc
