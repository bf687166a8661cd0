// S, M and U on Linux, from the disks of physical_disks.h: drive 0 is the
// first counted disk, drive 1 the second. Each kind of disk answers in its
// own terms, from the kernel's world-readable copies where it keeps them
// and from the device node where it does not. One row of the table
// kDiskKindQueries in disk_sources.cpp is one kind: which disks it takes,
// tried in this order, and how they answer:
//
//   disk     which          S and M                                    U
//   NVMe     nvme*          the controller's serial and model in sysfs none
//   virtio   vd*            none                                       the disk's serial in sysfs
//   ATA      sd*, on libata identify data: sysfs vpd_pg89,             unit serial page: sysfs
//                           else HDIO_GET_IDENTITY                     vpd_pg80, else SG_IO INQUIRY
//   SCSI     other sd*      none                                       sysfs vpd_pg80, else SG_IO
//                                                                      INQUIRY
//   other    any other      none                                       none
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machineid/ata_identify.h"
#include "machineid/linux/physical_disks.h"
#include "machineid/linux/raw_disk.h"
#include "machineid/linux/sysfs.h"
#include "machineid/sources.h"

namespace mc {

class LinuxDisks {
 public:
  // `rootDevice` as for ListPhysicalDisks.
  LinuxDisks(linux_fs::Roots roots, std::optional<std::string> rootDevice, RawDiskAccess& raw);

  // S and M of drive `driveIndex` (0, or 1 for any other).
  DriveReading ReadIdentity(int driveIndex);
  // U of drive `driveIndex`.
  SourceReading ReadUnitSerial(int driveIndex);
  // Empty when drive 0 is there; else how it was looked for.
  std::string NoDriveZero() const;

  // The same of one disk.
  DriveReading ReadIdentity(const PhysicalDisk& disk);
  SourceReading ReadUnitSerial(const PhysicalDisk& disk);
  // The identify data of an ATA disk as the drive sends it, whichever way
  // the kernel gives it; nullopt with why not in `whyNot`.
  std::optional<AtaIdentifyDevice> AtaIdentify(const PhysicalDisk& disk, SourceReading& whyNot);
  // The disk's kind by its name in the table above ("ATA", "SCSI", "NVMe",
  // "virtio" or "other").
  const char* KindOf(const PhysicalDisk& disk) const;

 private:
  // Disk `driveIndex`, or nullopt with why not in `whyNot`.
  std::optional<PhysicalDisk> Drive(int driveIndex, SourceReading& whyNot) const;

  linux_fs::Roots roots_;
  std::optional<std::string> rootDevice_;
  RawDiskAccess& raw_;
};

// HDIO_GET_IDENTITY's answer is the identify data with the serial,
// firmware and model words rewritten as text in reading order; this swaps
// them back into the drive's own order, in 512 bytes.
AtaIdentifyDevice AtaOrderFromKernelIdentity(const std::vector<std::uint8_t>& identity);

}  // namespace mc
