// Which disks are drive 0 and drive 1 on Linux.
//
// A disk counts when it is a whole disk backed by a device: not a loop,
// ram, zram, device-mapper, md, nbd, floppy or optical device, not
// removable, not hidden, not empty, and not attached through USB (so a
// stick or an external disk never takes the place of the built-in one).
// Drive 0 is the counted disk that holds the root file system (through
// partitions, device-mapper and md down to the disk; the first by the
// order below when several do). The others follow ordered by their place
// on the buses (the device's sysfs path, its numbers compared as numbers:
// linux_fs::BusOrderKey), which stays the same when device names and ATA
// port numbers are handed out in another order at boot.
//
// The root file system's device is the device number of "/". Where that
// number is anonymous (btrfs, overlays), it is the device that the source
// of the mount visible on "/" in /proc/self/mountinfo leads to, following
// udev's links under /dev; for "/dev/root", the kernel's name for a root
// it mounted itself, which has no node, it is the device that root= on the
// kernel command line names. When none of this names a device, bus order
// alone decides, because a guessed root disk could be a disk plugged in
// for the day.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machineid/linux/sysfs.h"

namespace mc {

struct PhysicalDisk {
  std::string name;        // as in /sys/block, e.g. "sda"
  std::string devicePath;  // the resolved device link, the disk's bus place
};

// `rootDevice` is the root file system's "major:minor", if it has one.
std::vector<PhysicalDisk> ListPhysicalDisks(const linux_fs::Roots& roots,
                                            const std::optional<std::string>& rootDevice);

// "major:minor" of the block device that holds "/" on the running system.
std::optional<std::string> RootFileSystemDevice(const linux_fs::Roots& roots);

// The answer of RootFileSystemDevice for a "/" whose own device number is
// anonymous: read from the mount table, /dev and the kernel command line
// under `roots`, never from the running system's "/".
std::optional<std::string> RootDeviceFromMountTable(const linux_fs::Roots& roots);

// The source of the mount visible on "/" in `mountinfo`, text in the form
// of /proc/self/mountinfo, with the kernel's octal escapes decoded. Of
// several mounts on "/" the last listed is the one on top. Lines that do
// not parse are passed over; nullopt when no line mounts "/".
std::optional<std::string> RootMountSource(std::string_view mountinfo);

}  // namespace mc
