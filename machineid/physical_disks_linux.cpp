/*
 * Builds the ordered list of built-in whole disks from sysfs and finds the device number of the
 * root file system. ListPhysicalDisks filters the block devices through Counts, sorts the rest by
 * bus path, then follows the root device down to its whole disks and moves the first match to the
 * front. The root device comes in as a "major:minor" string, which RootFileSystemDevice can
 * supply, so a caller runs that first. Nothing is kept between calls.
 */
#include "machineid/physical_disks_linux.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace mc {

namespace {

using namespace linux_fs;

// Compared with the start of the name, so "md" covers md0 and md127 alike. An entry that also
// begins a real disk's name would drop that disk and shift the drives after it.
constexpr std::array<std::string_view, 8> kVirtualPrefixes = {"loop", "ram", "zram", "dm-",
                                                              "md",   "sr",  "nbd",  "fd"};
constexpr long long kScsiTypeOptical = 5;

// substr cuts at the end of the text, so a name shorter than the prefix compares unequal and needs
// no length check.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string BlockDir(const Roots& roots, const std::string& name) {
  return roots.sys + "/block/" + name;
}

// The defaults settle what a missing attribute means: removable, hidden and type fall back to 0
// and size to 1, so a disk is dropped on a value that speaks against it, not on an unreadable one.
// Only the device link is required.
bool Counts(const Roots& roots, const std::string& name) {
  for (std::string_view prefix : kVirtualPrefixes) {
    if (StartsWith(name, prefix)) return false;
  }
  const std::string dir = BlockDir(roots, name);
  const std::optional<std::string> device = ResolvePath(dir + "/device");
  if (!device) return false;
  // The resolved path names the USB bus as a directory, as in
  // /sys/devices/pci0000:00/0000:00:14.0/usb2/2-1.
  if (device->find("/usb") != std::string::npos) return false;
  if (ReadNumber(dir + "/removable").value_or(0) != 0) return false;
  if (ReadNumber(dir + "/hidden").value_or(0) != 0) return false;
  if (ReadNumber(dir + "/size").value_or(1) == 0) return false;
  if (ReadNumber(dir + "/device/type").value_or(0) == kScsiTypeOptical) return false;
  return true;
}

DiskKind KindOf(const Roots& roots, const std::string& name) {
  if (StartsWith(name, "nvme")) return DiskKind::kNvme;
  if (StartsWith(name, "vd")) return DiskKind::kVirtio;
  if (StartsWith(name, "sd")) {
    const std::string device = BlockDir(roots, name) + "/device";
    std::string vendor = ReadLine(device + "/vendor").value_or("");
    // The vendor field is padded with spaces, so "ATA     " becomes "ATA". For blanks only, npos +
    // 1 wraps to 0 and the whole string is erased.
    vendor.erase(vendor.find_last_not_of(' ') + 1);
    // libata reports "ATA" as the vendor and offers the ATA information page.
    return vendor == "ATA" || Exists(device + "/vpd_pg89") ? DiskKind::kAta : DiskKind::kScsi;
  }
  return DiskKind::kOther;
}

// The whole disks under block device `name`: itself, the disk that holds a
// partition, or the disks below device-mapper and md devices.
void WholeDisksOf(const Roots& roots, const std::string& name, std::set<std::string>& disks,
                  int depth = 0) {
  if (depth > 8) return;  // no stack of devices is that deep
  // /sys/class/block holds partitions as well as whole disks, while /sys/block holds whole disks
  // only.
  const std::optional<std::string> path = ResolvePath(roots.sys + "/class/block/" + name);
  if (!path) return;
  std::string disk = name;
  // A partition's directory lies inside its disk's: .../block/sda/sda2 gives "sda".
  if (Exists(*path + "/partition")) disk = BaseName(DirName(*path));
  const std::vector<std::string> slaves = ListDirectory(BlockDir(roots, disk) + "/slaves");
  if (slaves.empty()) {
    disks.insert(disk);
    return;
  }
  // With dm-0 built on sda2 and sdb1, the recursion ends with sda and sdb. The set takes in a disk
  // once even if several of its partitions are used.
  for (const std::string& slave : slaves) WholeDisksOf(roots, slave, disks, depth + 1);
}

std::optional<std::string> BlockNameOfDevice(const Roots& roots, const std::string& number) {
  const std::optional<std::string> path = ResolvePath(roots.sys + "/dev/block/" + number);
  if (!path) return std::nullopt;
  return BaseName(*path);
}

}  // namespace

const char* DiskKindName(DiskKind kind) {
  switch (kind) {
    case DiskKind::kAta: return "ATA";
    case DiskKind::kScsi: return "SCSI";
    case DiskKind::kNvme: return "NVMe";
    case DiskKind::kVirtio: return "virtio";
    case DiskKind::kOther: break;
  }
  return "other";
}

std::vector<PhysicalDisk> ListPhysicalDisks(const Roots& roots,
                                            const std::optional<std::string>& rootDevice) {
  std::vector<PhysicalDisk> disks;
  for (const std::string& name : ListDirectory(roots.sys + "/block")) {
    if (!Counts(roots, name)) continue;
    disks.push_back({name, KindOf(roots, name),
                     ResolvePath(BlockDir(roots, name) + "/device").value_or("")});
  }
  // The name breaks the tie when disks share a device path, such as two namespaces of one NVMe
  // controller. This must come before the root disk is moved, since sorting later would undo the
  // move.
  std::sort(disks.begin(), disks.end(), [](const PhysicalDisk& a, const PhysicalDisk& b) {
    return a.devicePath != b.devicePath ? a.devicePath < b.devicePath : a.name < b.name;
  });

  std::set<std::string> rootDisks;
  if (rootDevice) {
    if (const std::optional<std::string> name = BlockNameOfDevice(roots, *rootDevice)) {
      WholeDisksOf(roots, *name, rootDisks);
    }
  }
  // The first counted disk that holds the root file system moves to the front.
  const auto root = std::find_if(disks.begin(), disks.end(), [&](const PhysicalDisk& disk) {
    return rootDisks.count(disk.name) != 0;
  });
  // A rotation, not a swap, keeps the other disks in order: a, b, root, c becomes root, a, b, c.
  // If the root disk was filtered out or is unknown, the sorted order stands.
  if (root != disks.end()) std::rotate(disks.begin(), root, root + 1);
  return disks;
}

std::optional<std::string> RootFileSystemDevice(const Roots& roots) {
  struct stat status {};
  if (stat("/", &status) == 0 && major(status.st_dev) != 0) {
    return std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
  }
  // File systems such as btrfs give "/" an anonymous device number: the
  // mount table names the block device instead.
  std::ifstream mountinfo(roots.proc + "/self/mountinfo");
  for (std::string line; std::getline(mountinfo, line);) {
    std::istringstream fields(line);
    std::string id, parent, number, root, mountPoint;
    fields >> id >> parent >> number >> root >> mountPoint;
    if (mountPoint != "/") continue;
    // The number of optional fields before the dash varies, so type and source are found by the
    // separator. A tail of "btrfs /dev/sda2 rw" gives /dev/sda2, whose dev attribute reads like
    // "8:2".
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type, source;
    tail >> type >> source;
    if (!StartsWith(source, "/dev/")) continue;
    if (const std::optional<std::string> dev =
            ReadLine(roots.sys + "/class/block/" + BaseName(source) + "/dev")) {
      return *dev;
    }
  }
  return std::nullopt;
}

}  // namespace mc
