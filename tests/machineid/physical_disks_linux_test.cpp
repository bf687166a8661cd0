/*
 * Checks which block devices ListPhysicalDisks counts as disks of the machine, in what order it
 * lists them and what kind it gives each. Every test builds a sysfs tree in a SysfsFixture and
 * passes its roots, so nothing depends on the disks of the host. The second argument names the
 * root file system's device as "major:minor", or is nullopt when no disk is to be preferred.
 */
#include "machineid/physical_disks_linux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using testing::SysfsFixture;

// Keeps the order of the list, so the comparisons below check the order as well as the names.
std::vector<std::string> Names(const std::vector<PhysicalDisk>& disks) {
  std::vector<std::string> names;
  for (const PhysicalDisk& disk : disks) names.push_back(disk.name);
  return names;
}

// Both ATA paths run through the same PCI controller and part at the port, which puts kAta1 before
// kAta2 in bus order. The stick is told apart by usb1 in its path.
constexpr const char* kAta1 = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kAta2 = "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
constexpr const char* kUsbStick =
    "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0";

TEST(PhysicalDisks, OnlyWholeDisksOnBuiltInBusesCount) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1, 2);
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  fixture.AddDisk("sdb", "8:16", kUsbStick, 1, /*removable=*/true);
  // Unlike sdb, this disk is not passed as removable, so the USB bus in its path has to rule it
  // out.
  fixture.AddDisk("sdc", "8:32", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0");
  fixture.AddDisk("sr0", "11:0", "pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0");
  // SCSI device type 5 is a CD or DVD drive, so sr0 stays out although it sits on the same
  // controller as sda.
  fixture.Write(std::string("sys/devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0/type"), "5\n");
  fixture.AddVirtualBlock("loop0", "7:0", {});
  fixture.AddVirtualBlock("zram0", "252:0", {});
  // dm-0 and md127 lie on partitions of sda; counting them would list the same hardware again.
  fixture.AddVirtualBlock("dm-0", "253:0", {"sda2"});
  fixture.AddVirtualBlock("md127", "9:127", {"sda1"});
  fixture.AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1");
  fixture.Write("sys/block/nvme0n1/size", "0\n");  // an empty namespace

  const std::vector<PhysicalDisk> disks = ListPhysicalDisks(fixture.roots(), std::nullopt);
  EXPECT_THAT(Names(disks), ::testing::ElementsAre("sda"));
  EXPECT_EQ(disks[0].kind, DiskKind::kAta);
}

TEST(PhysicalDisks, TheRootFileSystemsDiskComesFirstThenBusOrder) {
  struct Case {
    const char* what;
    std::optional<std::string> root;
    std::vector<std::string> order;
  } cases[] = {
      // sdb sits on ata1, sda on ata2: bus order, whatever the names.
      {"no root disk", std::nullopt, {"sdb", "sda"}},
      {"root on a partition of sda", "8:2", {"sda", "sdb"}},
      {"root on the whole sdb", "8:16", {"sdb", "sda"}},
      {"root on LVM over sda3", "253:0", {"sda", "sdb"}},
      {"root on md over both", "9:0", {"sdb", "sda"}},
      {"root on a USB stick", "8:33", {"sdb", "sda"}},
      {"root device unknown to sysfs", "0:27", {"sdb", "sda"}},
  };
  // Device 253:0 is dm-0 over sda3, so sda leads. md0 names sda1 first, but both disks hold the
  // root, so bus order decides and sdb leads. 8:33 is the partition on the stick, which is not
  // listed, and 0:27 matches no device, so both leave the bus order alone.
  for (const Case& c : cases) {
    SysfsFixture fixture;
    fixture.AddDisk("sda", "8:0", kAta2, 3);
    fixture.AddDisk("sdb", "8:16", kAta1, 1);
    fixture.AddDisk("sdc", "8:32", kUsbStick, 1, true);
    fixture.AddVirtualBlock("dm-0", "253:0", {"sda3"});
    fixture.AddVirtualBlock("md0", "9:0", {"sda1", "sdb1"});
    EXPECT_EQ(Names(ListPhysicalDisks(fixture.roots(), c.root)), c.order) << c.what;
  }
}

TEST(PhysicalDisks, KindsFollowTheDriver) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1);
  // The first test writes the vendor "ATA"; here sda has the ATA Information page (VPD 89h)
  // instead. Its bytes are all zero, so the kind cannot come from what the page says.
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vpd_pg89", std::string(572, '\0'));
  fixture.AddDisk("sdb", "8:16", "pci0000:00/0000:00:10.0/host3/target3:0:0/3:0:0:0");
  fixture.Write("sys/devices/pci0000:00/0000:00:10.0/host3/target3:0:0/3:0:0:0/vendor", "SEAGATE \n");
  fixture.AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1");
  fixture.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
  fixture.AddDisk("mmcblk0", "179:0", "platform/soc/mmc0/mmc_host/mmc0/mmc0:0001");
  std::map<std::string, DiskKind> kinds;
  // Keyed by name, so order plays no part here. A disk left out of the list makes at() throw,
  // which fails the test.
  for (const PhysicalDisk& disk : ListPhysicalDisks(fixture.roots(), std::nullopt)) {
    kinds[disk.name] = disk.kind;
  }
  EXPECT_EQ(kinds.at("sda"), DiskKind::kAta);
  EXPECT_EQ(kinds.at("sdb"), DiskKind::kScsi);
  EXPECT_EQ(kinds.at("nvme0n1"), DiskKind::kNvme);
  EXPECT_EQ(kinds.at("vda"), DiskKind::kVirtio);
  EXPECT_EQ(kinds.at("mmcblk0"), DiskKind::kOther);
}

}  // namespace
}  // namespace mc
