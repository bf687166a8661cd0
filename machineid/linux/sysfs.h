// Reading the kernel's trees (/sys, /dev, /proc) under a root that tests
// can point at a fixture tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mc::linux_fs {

// Where the kernel's trees are; a fixture tree in tests.
struct Roots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string proc = "/proc";
};

// The most a kernel attribute is read: sysfs hands out at most a page for
// an attribute and 64 KiB for a binary one (the VPD pages are well below),
// and /proc/cmdline is shorter still. A file that claims or yields more is
// no attribute the kernel wrote: a huge file, or /dev/zero bound onto a
// path in a container, must not grow the process.
inline constexpr std::size_t kAttributeBytes = 64 * 1024;
// The mount table: one line a mount, so it grows with the machine; this
// holds tens of thousands of mounts.
inline constexpr std::size_t kMountTableBytes = 16 * 1024 * 1024;

// The whole file, or nullopt when it cannot be read, is no regular file
// (a FIFO or a device would block or never end) or holds more than
// `maxBytes`.
std::optional<std::string> ReadFile(const std::string& path,
                                    std::size_t maxBytes = kAttributeBytes);
// The file's first line without its line break, or nullopt (as ReadFile).
std::optional<std::string> ReadLine(const std::string& path);
// The file as a decimal number, or nullopt.
std::optional<long long> ReadNumber(const std::string& path);
bool Exists(const std::string& path);
// The canonical path that `path` leads to, symbolic links resolved.
std::optional<std::string> ResolvePath(const std::string& path);
// Entry names of a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
std::string BaseName(const std::string& path);
std::string DirName(const std::string& path);

// A key that orders devices by their place on the buses: their resolved
// sysfs paths, with each number in them compared as a number, so that ata10
// follows ata9. The kernel numbers ATA ports and SCSI hosts (ata7, host6)
// in the order the drivers load, which can change between boots, but
// always upwards along a controller's ports, so their order as numbers
// keeps the order of the ports. A PCI address (0000:00:1f.2, pci0000:00)
// stays as it is: its fields are hexadecimal of fixed width, in order as
// text.
std::string BusOrderKey(const std::string& devicePath);

// Whether the device at `devicePath` (resolved) hangs below a USB controller.
bool IsUsbDevicePath(const std::string& devicePath);

// Whether the device at `devicePath` (resolved, under roots.sys + "/devices")
// is attached from outside the machine, so it comes and goes with docks and
// cables: through USB, below a bridge the kernel marks removable (a
// Thunderbolt or USB4 tunnel, a hot-plug slot), or inside a Thunderbolt
// domain. An attribute that cannot be read counts as not removable.
bool IsExternalDevicePath(const Roots& roots, const std::string& devicePath);

}  // namespace mc::linux_fs
