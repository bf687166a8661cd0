// The machine identifier's sources on Linux, in the kernel's terms: S, M
// and U from the disks (disk_sources.h), A from the first physical
// adapter's permanent address (network_adapters.h), P from the processor
// visit over the kernel's affinity calls (processors.h).
#pragma once

#include <optional>
#include <string>

#include "machineid/linux/disk_sources.h"
#include "machineid/linux/network_adapters.h"
#include "machineid/linux/raw_disk.h"
#include "machineid/linux/sysfs.h"
#include "machineid/processors.h"
#include "machineid/sources.h"

namespace mc {

class LinuxMachineIdSources final : public MachineIdSources {
 public:
  // `rootDevice` as for ListPhysicalDisks.
  LinuxMachineIdSources(linux_fs::Roots roots, std::optional<std::string> rootDevice,
                        RawDiskAccess& raw, PermanentAddressQuery permanentAddress,
                        ProcessorSeam& processors);

  DriveReading ReadDriveIdentity(int driveIndex) override;
  SourceReading ReadScsiUnitSerial(int driveIndex) override;
  SourceReading ReadAdapterAddress() override;
  SourceReading ReadFirstProcessorId() override;
  SourceShortfall TakeShortfall() override;
  // No disk and no adapter backed by a device in /sys.
  std::string MachineOutOfSight() override;

 private:
  linux_fs::Roots roots_;
  LinuxDisks disks_;
  PermanentAddressQuery permanentAddress_;
  ProcessorSeam& processors_;
  SourceShortfall shortfall_;
};

}  // namespace mc
