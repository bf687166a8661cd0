// The Linux backend's readers of kernel text, on any text:
//  - RootMountSource on any mountinfo: whatever lines come first, a
//    well-formed last line that mounts "/" gives its source;
//  - the root disk's device found from any mountinfo and any kernel command
//    line (root= in every form) over a tree of /dev links: nullopt or a
//    "major:minor" pair of numbers, whatever root= names;
//  - ParseHardwareAddress on any text: six bytes exactly when the text is
//    the kernel's form "xx:xx:xx:xx:xx:xx", which they print back as;
//  - the disk and adapter lists over sysfs attribute files (removable,
//    size, type, addr_assign_type, address, the PCI removable flag) of any
//    content: each disk and adapter listed once, built-in adapters first.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "machineid/linux/network_adapters.h"
#include "machineid/linux/physical_disks.h"
#include "tests/support/sysfs_fixture.h"

namespace {

constexpr const char* kAtaPath = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kNvmePath = "pci0000:00/0000:00:1d.0/0000:03:00.0/nvme/nvme0";
constexpr const char* kDockPath = "pci0000:00/0000:00:07.0/0000:20:00.0/0000:21:00.0";

mc::test_support::SysfsFixture& Tree() {
  static mc::test_support::SysfsFixture* tree = [] {
    auto* fixture = new mc::test_support::SysfsFixture;
    fixture->AddDisk("sda", "8:0", kAtaPath, 2);
    fixture->AddDisk("nvme0n1", "259:0", kNvmePath, 2);
    fixture->AddVirtualBlock("dm-0", "253:0", {"nvme0n1p2"});
    fixture->Link("dev/mapper/vg-root", "dev/dm-0");
    fixture->Link("dev/disk/by-partuuid/0a1b2c3d-02", "dev/nvme0n1p2");
    fixture->Link("dev/disk/by-label/EFI\\x20System", "dev/sda1");
    fixture->Link("dev/disk/by-uuid/1234-ABCD", "dev/sda2");
    fixture->Write("dev/sda", "");
    fixture->Write("dev/nvme0n1p2", "");
    fixture->AddInterface("eth0", "pci0000:00/0000:00:19.0", "0a:1b:2c:3d:4e:5f", 0);
    fixture->AddInterface("eth1", std::string(kDockPath) + "/0000:22:00.0", "0a:1b:2c:3d:4e:60", 0);
    fixture->AddInterface("br0", "", "0a:1b:2c:3d:4e:61", 3);
    return fixture;
  }();
  return *tree;
}

bool IsKernelAddressForm(const std::string& text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool separator = i % 3 == 2;
    if (separator ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

void CheckHardwareAddress(const std::string& text) {
  const std::optional<mc::HardwareAddress> address = mc::ParseHardwareAddress(text);
  FUZZ_CHECK(address.has_value() == IsKernelAddressForm(text));
  if (!address) return;
  char printed[18];
  std::snprintf(printed, sizeof printed, "%02x:%02x:%02x:%02x:%02x:%02x", (*address)[0],
                (*address)[1], (*address)[2], (*address)[3], (*address)[4], (*address)[5]);
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  FUZZ_CHECK(lower == printed);
}

void CheckMountSource(const std::string& mountinfo) {
  mc::RootMountSource(mountinfo);
  const std::string onTop = "\n99 1 0:99 / / rw,relatime shared:1 - ext4 /dev/on\\040top rw\n";
  FUZZ_CHECK(mc::RootMountSource(mountinfo + onTop) == "/dev/on top");
}

bool IsDeviceNumber(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ':' || (c >= '0' && c <= '9'); }) &&
         text.find(':', colon + 1) == std::string::npos;
}

void CheckRootDevice(FuzzedDataProvider& input) {
  mc::test_support::SysfsFixture& tree = Tree();
  tree.Write("proc/self/mountinfo", input.ConsumeRandomLengthString(600));
  tree.Write("proc/cmdline", input.ConsumeRandomLengthString(300));
  const std::optional<std::string> device = mc::RootDeviceFromMountTable(tree.roots());
  if (device) FUZZ_CHECK(IsDeviceNumber(*device));
}

void CheckLists(FuzzedDataProvider& input) {
  mc::test_support::SysfsFixture& tree = Tree();
  const std::string ata = std::string("sys/devices/") + kAtaPath + "/block/sda";
  const std::string nvme = std::string("sys/devices/") + kNvmePath + "/block/nvme0n1";
  tree.Write(ata + "/removable", input.ConsumeRandomLengthString(8));
  tree.Write(ata + "/size", input.ConsumeRandomLengthString(24));
  tree.Write(nvme + "/size", input.ConsumeRandomLengthString(24));
  const std::string eth0 = "sys/devices/pci0000:00/0000:00:19.0/net/eth0";
  const std::string eth1 = std::string("sys/devices/") + kDockPath + "/0000:22:00.0/net/eth1";
  tree.Write(eth0 + "/type", input.ConsumeRandomLengthString(8));
  tree.Write(eth0 + "/addr_assign_type", input.ConsumeRandomLengthString(8));
  tree.Write(eth0 + "/address", input.ConsumeRandomLengthString(24));
  tree.Write(eth1 + "/address", input.ConsumeRandomLengthString(24));
  tree.Write(std::string("sys/devices/") + kDockPath + "/removable",
             input.ConsumeRandomLengthString(16));

  std::set<std::string> disks;
  for (const mc::PhysicalDisk& disk : mc::ListPhysicalDisks(tree.roots(), std::nullopt)) {
    FUZZ_CHECK(disks.insert(disk.name).second);
  }
  std::set<std::string> adapters;
  bool externalSeen = false;
  for (const mc::NetworkAdapter& adapter : mc::ListPhysicalAdapters(tree.roots(), nullptr)) {
    FUZZ_CHECK(adapters.insert(adapter.name).second);
    FUZZ_CHECK(adapter.name != "br0");
    FUZZ_CHECK(!externalSeen || adapter.external);
    externalSeen = adapter.external;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: CheckHardwareAddress(input.ConsumeRemainingBytesAsString()); break;
    case 1: CheckMountSource(input.ConsumeRemainingBytesAsString()); break;
    case 2: CheckRootDevice(input); break;
    default: CheckLists(input); break;
  }
  return 0;
}
