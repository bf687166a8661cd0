/*
 * Answers the requests for the machine identifier's parts from Linux sources. Drive reads go to
 * disks_, the processor read to the visit over processors_, and the adapter read lists the
 * interfaces anew on each call. Drive and processor outcomes are also noted in shortfall_, which
 * the caller collects and resets through TakeShortfall.
 */
#include "machineid/linux/machine_sources.h"

#include <utility>
#include <vector>

#include "machineid/adapter_address.h"
#include "machineid/linux/processors.h"
#include "machineid/processor_source.h"
#include "machineid/system.h"

namespace mc {

// roots_ copies `roots` before disks_ moves from it, which relies on roots_ being declared first
// in the class. `raw` and `processors` are held by reference and must outlive this object.
LinuxMachineIdSources::LinuxMachineIdSources(linux_fs::Roots roots,
                                             std::optional<std::string> rootDevice,
                                             RawDiskAccess& raw,
                                             PermanentAddressQuery permanentAddress,
                                             ProcessorSeam& processors)
    : roots_(roots),
      disks_(std::move(roots), std::move(rootDevice), raw),
      permanentAddress_(std::move(permanentAddress)),
      processors_(processors) {}

DriveReading LinuxMachineIdSources::ReadDriveIdentity(int driveIndex) {
  const DriveReading reading = disks_.ReadIdentity(driveIndex);
  shortfall_.Note(reading.serial);
  return reading;
}

SourceReading LinuxMachineIdSources::ReadScsiUnitSerial(int driveIndex) {
  const SourceReading reading = disks_.ReadUnitSerial(driveIndex);
  shortfall_.Note(reading);
  return reading;
}

// Leaves shortfall_ alone, so MachineOutOfSight can call this as a probe without recording
// anything.
SourceReading LinuxMachineIdSources::ReadAdapterAddress() {
  const std::vector<NetworkAdapter> adapters = ListPhysicalAdapters(roots_, permanentAddress_);
  if (!adapters.empty()) return Answered(AdapterAddressText(adapters.front().address), "");
  // Worded as on Windows, where the RPC runtime's status says the same.
  return Unanswered(
      SourceFailure::kNoDevice,
      "no network adapter backed by a device in " + roots_.sys + "/class/net",
      "UUID status 1824 on the first call (RPC_S_UUID_LOCAL_ONLY: no network adapter)");
}

SourceReading LinuxMachineIdSources::ReadFirstProcessorId() {
  const SourceReading reading = ReadFirstProcessorSource(processors_);
  shortfall_.Note(reading);
  return reading;
}

SourceShortfall LinuxMachineIdSources::TakeShortfall() {
  return std::exchange(shortfall_, SourceShortfall());
}

// Empty as soon as either a drive 0 or an adapter address is found; adapters are listed only when
// the disk is missing.
std::string LinuxMachineIdSources::MachineOutOfSight() {
  const std::string noDrive = disks_.NoDriveZero();
  if (noDrive.empty()) return {};
  if (!ReadAdapterAddress().value.empty()) return {};
  return MachineOutOfSightText(noDrive);
}

ProcessorSeam& SystemProcessors() {
  static LinuxProcessorSeam processors(SystemProcessorKernel());
  return processors;
}

MachineIdSources& SystemMachineIdSources() {
  // Built once, on the first call, so the root device found then holds for the life of the
  // process.
  static LinuxMachineIdSources sources(linux_fs::Roots{}, RootFileSystemDevice(linux_fs::Roots{}),
                                       SystemRawDiskAccess(), SystemPermanentAddress,
                                       SystemProcessors());
  return sources;
}

}  // namespace mc
