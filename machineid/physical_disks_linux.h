// Which disks are "\\.\PhysicalDrive0" and "\\.\PhysicalDrive1" on Linux.
//
// A disk counts when it is a whole disk backed by a device: not a loop,
// ram, zram, device-mapper, md, nbd, floppy or optical device, not
// removable, not hidden, not empty, and not attached through USB (so a
// stick or an external disk never takes the place of the built-in one).
// Drive 0 is the counted disk that holds the root file system (through
// partitions, device-mapper and md down to the disk; the first by the
// order below when several do). The others follow ordered by their place
// on the buses (the device's sysfs path), which stays the same when
// device names are handed out in another order at boot.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machineid/sysfs_linux.h"

namespace mc {

enum class DiskKind { kAta, kScsi, kNvme, kVirtio, kOther };

struct PhysicalDisk {
  std::string name;        // as in /sys/block, e.g. "sda"
  DiskKind kind;
  std::string devicePath;  // the resolved device link, the disk's bus place
};

// `rootDevice` is the root file system's "major:minor", if it has one.
std::vector<PhysicalDisk> ListPhysicalDisks(const linux_fs::Roots& roots,
                                            const std::optional<std::string>& rootDevice);

// "major:minor" of the block device that holds "/" on the running system.
std::optional<std::string> RootFileSystemDevice(const linux_fs::Roots& roots);

const char* DiskKindName(DiskKind kind);

}  // namespace mc
