// A throwaway tree in the shape of the kernel's /sys, /dev and /proc, for
// the Linux backend: disks and network interfaces with their device links.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machineid/linux/sysfs.h"

namespace mc::test_support {

class SysfsFixture {
 public:
  SysfsFixture() {
    char pattern[] = "/tmp/sysfs-fixture-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* dir :
         {"sys/block", "sys/class/block", "sys/class/net", "sys/dev/block", "dev", "proc"}) {
      std::filesystem::create_directories(root_ / dir);
    }
  }
  ~SysfsFixture() { std::filesystem::remove_all(root_); }
  SysfsFixture(const SysfsFixture&) = delete;
  SysfsFixture& operator=(const SysfsFixture&) = delete;

  linux_fs::Roots roots() const {
    return {(root_ / "sys").string(), (root_ / "dev").string(), (root_ / "proc").string()};
  }

  void Write(const std::string& path, const std::string& content) {
    const std::filesystem::path file = root_ / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    Write(path, std::string(bytes.begin(), bytes.end()));
  }
  // A symbolic link at `link` to `target`, both under the root.
  void Link(const std::string& link, const std::string& target) {
    const std::filesystem::path at = root_ / link;
    std::filesystem::create_directories(at.parent_path());
    std::filesystem::create_directories(root_ / target);
    std::filesystem::create_symlink(std::filesystem::relative(root_ / target, at.parent_path()),
                                    at);
  }

  // Where the kernel puts disk `name` of the device at `devicePath`: in a
  // "block" folder of a SCSI device (0:0:0:0/block/sda), but right inside
  // a device that has a class itself, as an NVMe controller (nvme0/nvme0n1).
  static std::string BlockPath(const std::string& devicePath, const std::string& name) {
    const bool inController = devicePath.find("/nvme/") != std::string::npos;
    return "sys/devices/" + devicePath + (inController ? "/" : "/block/") + name;
  }

  // A disk `name` ("8:0"-style `number`) whose device sits at `devicePath`
  // under sys/devices; its partitions are name1, name2, ...
  void AddDisk(const std::string& name, const std::string& number, const std::string& devicePath,
               int partitions = 0, bool removable = false) {
    const std::string device = "sys/devices/" + devicePath;
    const std::string block = BlockPath(devicePath, name);
    Write(block + "/dev", number + "\n");
    Write(block + "/removable", removable ? "1\n" : "0\n");
    Write(block + "/size", "1953525168\n");
    Link(block + "/device", device);
    Link("sys/block/" + name, block);
    Link("sys/class/block/" + name, block);
    Link("sys/dev/block/" + number, block);
    const std::string major = number.substr(0, number.find(':'));
    const int minor = std::stoi(number.substr(number.find(':') + 1));
    for (int p = 1; p <= partitions; ++p) {
      const std::string part = name + std::to_string(p);
      const std::string partNumber = major + ":" + std::to_string(minor + p);
      Write(block + "/" + part + "/partition", std::to_string(p) + "\n");
      Write(block + "/" + part + "/dev", partNumber + "\n");
      Link("sys/class/block/" + part, block + "/" + part);
      Link("sys/dev/block/" + partNumber, block + "/" + part);
    }
  }

  // A device-mapper or md device built on `slaves` (block names).
  void AddVirtualBlock(const std::string& name, const std::string& number,
                       const std::vector<std::string>& slaves) {
    const std::string block = "sys/devices/virtual/block/" + name;
    Write(block + "/dev", number + "\n");
    Write(block + "/size", "1000\n");
    Link("sys/block/" + name, block);
    Link("sys/class/block/" + name, block);
    Link("sys/dev/block/" + number, block);
    for (const std::string& slave : slaves) {
      std::filesystem::create_directories(root_ / block / "slaves");
      Link(block + "/slaves/" + slave, "sys/class/block/" + slave);
    }
  }

  // A network interface; `devicePath` empty makes it a virtual one.
  void AddInterface(const std::string& name, const std::string& devicePath,
                    const std::string& address, int addrAssignType, int type = 1) {
    const std::string dir = devicePath.empty() ? "sys/devices/virtual/net/" + name
                                               : "sys/devices/" + devicePath + "/net/" + name;
    Write(dir + "/address", address + "\n");
    Write(dir + "/addr_assign_type", std::to_string(addrAssignType) + "\n");
    Write(dir + "/type", std::to_string(type) + "\n");
    if (!devicePath.empty()) Link(dir + "/device", "sys/devices/" + devicePath);
    Link("sys/class/net/" + name, dir);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace mc::test_support
