/*
 * Builds throwaway sysfs, /dev and /proc trees and checks which disks are listed from them, in
 * what order, and which device is found to hold the root file system. Data runs in two steps: the
 * mount table, helped by the kernel command line when the source is /dev/root, yields a
 * "major:minor" number, and the disk listing takes that number to move one disk to the front of
 * bus order. The tests cover each step alone and then chained. The bounded attribute reads are
 * tested apart, since a bad attribute has to come back as no value. A tree must be complete before
 * it is read, so each test writes its files first.
 */
#include "machineid/linux/physical_disks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using test_support::SysfsFixture;

// Reduces the disks to their names, so one comparison checks both which disks were listed and in
// what order.
std::vector<std::string> Names(const std::vector<PhysicalDisk>& disks) {
  std::vector<std::string> names;
  for (const PhysicalDisk& disk : disks) names.push_back(disk.name);
  return names;
}

// Device paths are relative to sys/devices. This one and kAta2 share a controller and first differ
// at ata1 against ata2, so a disk here precedes one on kAta2 in bus order.
constexpr const char* kAta1 = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kAta2 = "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
constexpr const char* kUsbStick =
    "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0";

// Each device besides sda breaks a different rule, so a filter that stops working shows up as an
// extra name in the result.
TEST(PhysicalDisks, OnlyWholeDisksOnBuiltInBusesCount) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1, 2);
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  fixture.AddDisk("sdb", "8:16", kUsbStick, 1, /*removable=*/true);
  // Also on USB, but without the removable flag that sdb carries: the usb part of the path has to
  // be enough to leave it out.
  fixture.AddDisk("sdc", "8:32",
                  "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0");
  // The optical drive hangs off the same built-in controller as sda, so its bus cannot rule it
  // out. SCSI device type 5, written below, is what marks it as a CD or DVD drive.
  fixture.AddDisk("sr0", "11:0", "pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0");
  fixture.Write(
      std::string("sys/devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0/type"),
      "5\n");
  // None of these has hardware of its own. dm-0 and md127 lie on partitions of sda, so counting
  // them would list one physical disk more than once.
  fixture.AddVirtualBlock("loop0", "7:0", {});
  fixture.AddVirtualBlock("zram0", "252:0", {});
  fixture.AddVirtualBlock("dm-0", "253:0", {"sda2"});
  fixture.AddVirtualBlock("md127", "9:127", {"sda1"});
  // By its path this is a built-in disk like any other; the size of zero, written after the disk
  // is added, is what drops it.
  fixture.AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0");
  fixture.Write("sys/block/nvme0n1/size", "0\n");  // an empty namespace

  const std::vector<PhysicalDisk> disks = ListPhysicalDisks(fixture.roots(), std::nullopt);
  EXPECT_THAT(Names(disks), ::testing::ElementsAre("sda"));
}

// The root is given as "major:minor", and its disk moves to the front while the others keep bus
// order. 8:2 is the second partition of sda (8:0), so sda overtakes sdb. 253:0 is dm-0, which
// leads through sda3 to the same disk. With md over both disks, the one earlier on the bus leads,
// though the array names sda1 first. 8:33 is a partition of the USB stick, which is not listed, so
// nothing moves.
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
  // The same three disks and two virtual devices are built afresh for each case. sdc is in none of
  // the expected orders: being the root does not make a USB disk count.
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

// The kernel numbers ATA ports (and the SCSI hosts on them) as the drivers
// load: a test machine's disks on ports 0 and 1 of its second AHCI
// controller were ata7 and ata8 in one boot and ata9 and ata10 in the
// next, where ata_piix had loaded first. As text, ata10 came before ata9,
// and drive 0 moved to port 1 for that boot.
TEST(PhysicalDisks, BusOrderComparesTheKernelsNumbersAsNumbersAndPciAddressesAsText) {
  struct Disk {
    const char* name;
    std::string devicePath;
  };
  // Builds the path of a disk on an AHCI port, with the SCSI host numbered one below the port.
  // Slot 06.0 with ata 7 gives pci0000:00/0000:00:06.0/ata7/host6/target6:0:0/6:0:0:0. The target
  // number appears twice, in the target folder and in the device's own.
  const auto ahciPort = [](const char* slot, int ata, int target = 0) {
    const std::string host = std::to_string(ata - 1);
    return std::string("pci0000:00/0000:00:") + slot + "/ata" + std::to_string(ata) + "/host" +
           host + "/target" + host + ":0:" + std::to_string(target) + "/" + host +
           ":0:" + std::to_string(target) + ":0";
  };
  // Each case adds its disks in the reverse of the expected order. Compared as text, ata10 would
  // precede ata9 because '1' is below '9'; as numbers, 9 precedes 10. PCI slots are hexadecimal
  // with fixed width, so there text is right: reading the digits of 0a as the number 0 would put
  // it ahead of 09.
  struct Case {
    const char* what;
    std::vector<Disk> disks;
    std::vector<std::string> order;
  } cases[] = {
      {"ports 0 and 1 as ata7 and ata8",
       {{"sdb", ahciPort("06.0", 8)}, {"sda", ahciPort("06.0", 7)}},
       {"sda", "sdb"}},
      {"ports 0 and 1 as ata9 and ata10",
       {{"sdb", ahciPort("06.0", 10)}, {"sda", ahciPort("06.0", 9)}},
       {"sda", "sdb"}},
      {"SCSI targets 9 and 10 on one host",
       {{"sdb", ahciPort("05.0", 3, 10)}, {"sda", ahciPort("05.0", 3, 9)}},
       {"sda", "sdb"}},
      {"PCI slots 09, 0a, 0f and 10 in hexadecimal order",
       {{"vdd", "pci0000:00/0000:00:10.0/virtio3"},
        {"vdc", "pci0000:00/0000:00:0f.0/virtio2"},
        {"vdb", "pci0000:00/0000:00:0a.0/virtio1"},
        {"vda", "pci0000:00/0000:00:09.0/virtio0"}},
       {"vda", "vdb", "vdc", "vdd"}},
      {"PCI buses 0f and 10 behind bridges",
       {{"nvme1n1", "pci0000:00/0000:00:1c.0/0000:10:00.0/nvme/nvme1"},
        {"nvme0n1", "pci0000:00/0000:00:1b.0/0000:0f:00.0/nvme/nvme0"}},
       {"nvme0n1", "nvme1n1"}},
  };
  for (const Case& c : cases) {
    SysfsFixture fixture;
    // Steps of 16 give each disk its own device number, as the sd driver spaces whole disks. The
    // numbers play no part in the order, since no root device is passed.
    int minor = 0;
    for (const Disk& disk : c.disks) {
      fixture.AddDisk(disk.name, "8:" + std::to_string(minor), disk.devicePath);
      minor += 16;
    }
    EXPECT_EQ(Names(ListPhysicalDisks(fixture.roots(), std::nullopt)), c.order) << c.what;
  }
}

// A read that fails (a directory's EISDIR here; EIO from a device behind
// an attribute on real systems) is no value, not an exception.
TEST(SysfsFiles, AnAttributeThatCannotBeReadHasNoValue) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1);
  const std::string directory = fixture.roots().sys + "/block/sda/device";
  EXPECT_EQ(linux_fs::ReadFile(directory), std::nullopt);
  EXPECT_EQ(linux_fs::ReadLine(directory), std::nullopt);
  EXPECT_EQ(linux_fs::ReadNumber(directory), std::nullopt);
  EXPECT_EQ(linux_fs::ReadFile(directory + "/missing"), std::nullopt);
  // A readable attribute of the same disk does give its value, so the empty results above come
  // from what was asked for and not from a broken tree.
  EXPECT_EQ(linux_fs::ReadLine(fixture.roots().sys + "/block/sda/dev"), "8:0");
  // A mount source with a NUL inside (text the kernel never writes) leads
  // to the folder of /dev itself.
  using namespace std::string_literals;
  // The s suffix keeps the text after the NUL. A plain literal would end at "/dev/", and the line
  // would then be one cut short, which is a different case.
  fixture.Write("proc/self/mountinfo", "22 1 0:21 / / rw - ext4 /dev/\0x rw\n"s);
  EXPECT_EQ(RootDeviceFromMountTable(fixture.roots()), std::nullopt);
}

// An attribute is read within a bound: a file in its place that is huge,
// never ends or would block is no value, and reading it keeps the process
// small and quick.
TEST(SysfsFiles, AnAttributeLongerThanTheBoundOrNoRegularFileHasNoValue) {
  SysfsFixture fixture;
  const std::string sys = fixture.roots().sys;
  // The bound is inclusive: a file of exactly kAttributeBytes is read whole, and one byte more
  // gives no value rather than a shortened one.
  fixture.Write("sys/exact", std::string(linux_fs::kAttributeBytes, 'x'));
  fixture.Write("sys/longer", std::string(linux_fs::kAttributeBytes + 1, 'x'));
  fixture.Write("sys/huge", "");
  std::filesystem::resize_file(sys + "/huge", std::uintmax_t{1} << 40);  // sparse: 1 TiB
  // An assertion, because if the FIFO could not be made, the case below would ask for a missing
  // file, which has no value either, and would pass for the wrong reason.
  ASSERT_EQ(mkfifo((sys + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", sys + "/zero");
  std::filesystem::create_symlink("/dev/null", sys + "/null");
  // The expected length of the content, or nothing where the read must yield no value.
  struct Case {
    const char* name;
    std::optional<std::size_t> length;
  } cases[] = {
      {"exact", linux_fs::kAttributeBytes},
      {"longer", std::nullopt},
      {"huge", std::nullopt},
      {"fifo", std::nullopt},  // no writer: a blocking open would wait for ever
      {"zero", std::nullopt},  // endless
      {"null", std::nullopt},  // a device, even an empty one
  };
  for (const Case& c : cases) {
    const std::optional<std::string> content = linux_fs::ReadFile(sys + "/" + c.name);
    EXPECT_EQ(content ? std::optional<std::size_t>(content->size()) : std::nullopt, c.length)
        << c.name;
    // This holds for "exact" too: its content can be read, but a run of x is no number.
    EXPECT_EQ(linux_fs::ReadNumber(sys + "/" + c.name), std::nullopt) << c.name;
  }
}

// The mount table of a machine with many mounts is longer than any
// attribute, and is still read whole.
TEST(RootDisk, AMountTableLongerThanAnAttributeIsReadWhole) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1, 2);
  // Gives the mount source /dev/sda2 something to lead to inside the fixture's own /dev.
  fixture.Write("dev/sda2", "");
  std::string mountinfo;
  // Fills the table with unrelated mounts until it exceeds four times the attribute bound. The
  // root's line is appended after them, so a reader that stopped at the bound would never reach
  // it.
  for (int i = 0; mountinfo.size() <= 4 * linux_fs::kAttributeBytes; ++i) {
    mountinfo += std::to_string(100 + i) + " 29 0:50 / /run/container/" + std::to_string(i) +
                 " rw,relatime shared:9 - tmpfs tmpfs rw\n";
  }
  // The line carries 0:27, the anonymous number btrfs mounts get, while 8:2 is expected: the
  // device comes from the source /dev/sda2, not from the number in the table.
  mountinfo += "29 1 0:27 /@ / rw,relatime shared:1 - btrfs /dev/sda2 rw\n";
  fixture.Write("proc/self/mountinfo", mountinfo);
  EXPECT_EQ(RootDeviceFromMountTable(fixture.roots()), "8:2");
}

// Works on text alone, so it needs no fixture. The last well-formed line whose mount point is "/"
// decides, and malformed lines neither replace an earlier answer nor end the search. Escapes are
// octal: \040 is a space, \134 a backslash and \011 a tab. The mount point is compared so that
// "/\040" does not pass for "/".
TEST(RootMountSource, TheSourceOfTheMountOnTopOfSlash) {
  // Its fourth field, the root within the mounted file system, is "/" while its mount point is
  // /proc. A parser looking at the wrong field would take it for the root mount.
  constexpr const char* kProc = "22 29 0:21 / /proc rw,nosuid,relatime shared:12 - proc proc rw\n";
  // No source and an empty source are different results: the first means nothing is mounted on
  // "/", the second that the mount there has an empty source field.
  struct Case {
    const char* what;
    std::string mountinfo;
    std::optional<std::string> source;
  } cases[] = {
      {"btrfs on LUKS, among other mounts",
       std::string(kProc) +
           "29 1 0:27 /@ / rw,relatime shared:1 - btrfs /dev/mapper/luks-3f1a9c2e "
           "rw,ssd,space_cache=v2,subvolid=256,subvol=/@\n"
           "31 29 0:27 / /home rw,relatime shared:3 - btrfs /dev/sdc1 rw,subvol=/\n",
       "/dev/mapper/luks-3f1a9c2e"},
      {"no optional fields, no final line break",
       "25 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw,errors=remount-ro", "/dev/sda2"},
      {"several optional fields",
       "25 1 8:2 / / rw shared:1 master:4 propagate_from:2 unbindable - ext4 /dev/sda2 rw",
       "/dev/sda2"},
      {"escapes in the source",
       "25 1 8:2 / / rw - ext4 /dev/disk/by-label/My\\040Root\\134x\\011 rw",
       "/dev/disk/by-label/My Root\\x\t"},
      {"an escaped mount point is not \"/\"",
       "25 1 8:2 / /\\040 rw - ext4 /dev/sda2 rw\n26 1 8:3 / / rw - ext4 /dev/sda3 rw\n"
       "27 1 8:4 / /\\040 rw - ext4 /dev/sda4 rw\n",
       "/dev/sda3"},
      {"a mount over \"/\" hides the one below",
       "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n"
       "40 25 0:30 / / rw shared:9 - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w\n",
       "overlay"},
      {"an empty source stays empty", "25 1 0:30 / / rw - tmpfs  rw\n", ""},
      {"no mount on \"/\"", std::string(kProc) + "31 29 0:27 / /home rw - btrfs /dev/sdc1 rw\n",
       std::nullopt},
      {"nothing at all", "", std::nullopt},
      {"a line without the separator is passed over",
       "25 1 8:2 / / rw - ext4 /dev/sda2 rw\n26 1 8:3 / / rw ext4 /dev/sda3 rw\n", "/dev/sda2"},
      {"a separator before the options is passed over",
       "25 1 8:2 / / rw - ext4 /dev/sda2 rw\n26 1 8:3 / / - ext4 /dev/sda3 rw\n", "/dev/sda2"},
      {"a line cut short after the separator is passed over",
       "25 1 8:2 / / rw - ext4 /dev/sda2 rw\n26 1 8:3 / / rw shared:1 - ext4 /dev/sda3\n",
       "/dev/sda2"},
      {"a line of too few fields is passed over", "25 1 8:2 / /\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RootMountSource(c.mountinfo), c.source) << c.what;
}

// A laptop whose disks sort on the buses: an eSATA disk (sda) and a
// Thunderbolt NVMe disk (nvme1n1), both plugged in, ahead of the built-in
// NVMe disk (nvme0n1) and the built-in SATA disk (sdb). LUKS (dm-0) sits
// on sdb2 and LVM (dm-1) on nvme0n1p3, with udev's links under /dev.
constexpr const char* kEsata =
    "pci0000:00/0000:00:01.0/0000:01:00.0/ata7/host6/target6:0:0/6:0:0:0";
constexpr const char* kThunderboltNvme =
    "pci0000:00/0000:00:07.0/0000:20:00.0/0000:21:00.0/0000:22:00.0/nvme/nvme1";
constexpr const char* kBuiltInNvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
constexpr const char* kLuksName = "luks-3f1a9c2e-7b4d-4e21-9a0c-5d6e7f8a9b0c";
constexpr const char* kPartUuid = "1b2c3d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d";
// Has no root=, so it cannot help to resolve /dev/root; sources that name a device themselves do
// not need it.
constexpr const char* kPlainCmdline = "BOOT_IMAGE=/vmlinuz-6.1.0 ro quiet\n";

// NVMe partitions are "<disk>p<n>", which SysfsFixture::AddDisk does not name.
void AddNvmeDisk(SysfsFixture& fixture, const std::string& name, int firstMinor,
                 const std::string& devicePath, int partitions) {
  // Adds the whole disk without partitions, then writes them by hand. Partition p takes minor
  // firstMinor + p, so nvme0n1 at 0 with three partitions uses 259:0 to 259:3, and the next disk
  // must start at 4 or later.
  fixture.AddDisk(name, "259:" + std::to_string(firstMinor), devicePath);
  const std::string block = SysfsFixture::BlockPath(devicePath, name);
  for (int p = 1; p <= partitions; ++p) {
    const std::string part = name + "p" + std::to_string(p);
    const std::string number = "259:" + std::to_string(firstMinor + p);
    fixture.Write(block + "/" + part + "/partition", std::to_string(p) + "\n");
    fixture.Write(block + "/" + part + "/dev", number + "\n");
    // Each partition is reachable by name and by number: the first link serves a lookup from a
    // /dev name, the second a lookup from "major:minor". Both lead into the disk's own folder,
    // which ties the partition to its disk.
    fixture.Link("sys/class/block/" + part, block + "/" + part);
    fixture.Link("sys/dev/block/" + number, block + "/" + part);
  }
}

void BuildLaptop(SysfsFixture& fixture) {
  fixture.AddDisk("sda", "8:0", kEsata, 2);
  fixture.AddDisk("sdb", "8:16", kAta1, 2);
  AddNvmeDisk(fixture, "nvme0n1", 0, kBuiltInNvme, 3);
  AddNvmeDisk(fixture, "nvme1n1", 4, kThunderboltNvme, 0);
  // Each virtual device sits on a partition of a different built-in disk, so resolving the wrong
  // one shows up as the wrong drive zero.
  fixture.AddVirtualBlock("dm-0", "253:0", {"sdb2"});
  fixture.AddVirtualBlock("dm-1", "253:1", {"nvme0n1p3"});
  fixture.Link(std::string("dev/mapper/") + kLuksName, "dev/dm-0");
  fixture.Link("dev/mapper/vg-root", "dev/dm-1");
  fixture.Link(std::string("dev/disk/by-partuuid/") + kPartUuid, "dev/nvme0n1p2");
  fixture.Link("dev/disk/by-partuuid/9e8d7c6b-02", "dev/sda2");
  fixture.Link("dev/disk/by-uuid/6a1f0b7e-c3d2-4b5a-8f9e-0d1c2b3a4f5e", "dev/dm-1");
  fixture.Link("dev/disk/by-label/fedora", "dev/sdb2");
  // udev writes a space in a link name as \x20, so the label "Linux filesystem" is found only if
  // it is encoded the same way before the lookup.
  fixture.Link("dev/disk/by-partlabel/Linux\\x20filesystem", "dev/nvme0n1p2");
  // A link written by hand with an absolute target: it must lead into this
  // tree, not into the /dev of the machine running the tests.
  std::filesystem::create_symlink("/dev/dm-1", fixture.roots().dev + "/mapper/fedora-root");
}

// Puts the given source on the "/" line, between other mounts. The backup disk's line comes last
// and names a real partition, so code that took the last line or the first disk it met would
// wrongly settle on sda.
void WriteMountInfo(SysfsFixture& fixture, const std::string& rootSource) {
  fixture.Write("proc/self/mountinfo",
                "22 29 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
                "23 29 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
                "24 29 0:5 / /dev rw,nosuid shared:8 - devtmpfs devtmpfs rw,mode=755\n"
                "29 1 0:27 /@ / rw,relatime shared:1 - btrfs " +
                    rootSource +
                    " rw,ssd,space_cache=v2,subvolid=256,subvol=/@\n"
                    "35 29 8:2 / /media/backup rw,relatime shared:7 - ext4 /dev/sda2 rw\n");
}

TEST(RootDisk, TheDiskUnderTheMountedRootIsDriveZeroBeforeDisksEarlierOnTheBus) {
  {
    // The order with no root known: PCI slots 01.0, 07.0, 1d.0 and 1f.2. Both built-in disks come
    // after the plugged-in ones, so one of them can lead in the cases below only by being
    // recognised as the root's disk.
    SysfsFixture fixture;
    BuildLaptop(fixture);
    ASSERT_THAT(Names(ListPhysicalDisks(fixture.roots(), std::nullopt)),
                ::testing::ElementsAre("sda", "nvme1n1", "nvme0n1", "sdb"));
  }
  // Each case checks both steps: the source must give the device number, and that number must
  // bring its disk to the front. /dev/mapper/vg-root links to dm-1, which is 253:1 and lies on
  // nvme0n1p3, so nvme0n1 leads. Where no device is found, bus order stands and sda leads. The
  // name /dev/mapper/sdb2 must not be resolved by its last part, even though sysfs does have an
  // sdb2.
  struct Case {
    const char* what;
    std::string source;
    const char* cmdline;
    std::optional<std::string> device;
    const char* driveZero;
  } cases[] = {
      {"btrfs on LUKS on sdb2", std::string("/dev/mapper/") + kLuksName,
       "BOOT_IMAGE=/vmlinuz-6.1.0 rd.luks.uuid=3f1a9c2e-7b4d-4e21-9a0c-5d6e7f8a9b0c rhgb quiet\n",
       "253:0", "sdb"},
      {"btrfs on LVM on nvme0n1p3", "/dev/mapper/vg-root",
       "BOOT_IMAGE=/vmlinuz-6.1.0 rd.lvm.lv=vg/root ro quiet\n", "253:1", "nvme0n1"},
      {"a link with an absolute target", "/dev/mapper/fedora-root", kPlainCmdline, "253:1",
       "nvme0n1"},
      {"/dev/root from root=PARTUUID", "/dev/root",
       "BOOT_IMAGE=/vmlinuz-6.1.0 root=PARTUUID=1b2c3d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d ro quiet\n",
       "259:2", "nvme0n1"},
      {"/dev/root from root=/dev/sdb2", "/dev/root",
       "BOOT_IMAGE=/vmlinuz-6.1.0 root=/dev/sdb2 ro\n", "8:18", "sdb"},
      {"an NVMe partition named directly", "/dev/nvme0n1p2", kPlainCmdline, "259:2", "nvme0n1"},
      {"/dev/root with no root= to name it", "/dev/root", kPlainCmdline, std::nullopt, "sda"},
      {"a source that is no device", "rpool/ROOT/debian", kPlainCmdline, std::nullopt, "sda"},
      {"a mapper name with no link to follow", "/dev/mapper/sdb2", kPlainCmdline, std::nullopt,
       "sda"},
  };
  for (const Case& c : cases) {
    SysfsFixture fixture;
    BuildLaptop(fixture);
    WriteMountInfo(fixture, c.source);
    fixture.Write("proc/cmdline", c.cmdline);
    const std::optional<std::string> device = RootDeviceFromMountTable(fixture.roots());
    EXPECT_EQ(device, c.device) << c.what;
    EXPECT_EQ(Names(ListPhysicalDisks(fixture.roots(), device)).front(), c.driveZero) << c.what;
  }
}

// The mount table stays on /dev/root throughout, so the command line alone decides. The last root=
// before a bare "--" counts, even an empty one, and a "--" inside quotes does not end the kernel's
// part. A PARTUUID matches in either case, a label only as written. A UUID of "../../sdb2" would
// climb from the by-uuid folder to /dev/sdb2, and must give nothing.
TEST(RootDisk, DevRootIsTheDeviceThatTheKernelCommandLineNames) {
  SysfsFixture fixture;
  BuildLaptop(fixture);
  WriteMountInfo(fixture, "/dev/root");
  // Bare numbers are hexadecimal with the low byte as minor: 0812 is major 8, minor 0x12, or 8:18.
  // In 11032c the major is 0x103, or 259, and the leading 1 adds 256 to the low byte 0x2c, or 44,
  // which makes minor 300. No device in the fixture has that number, so it is returned without
  // having to exist.
  struct Case {
    const char* cmdline;
    std::optional<std::string> device;
  } cases[] = {
      {"BOOT_IMAGE=/vmlinuz-6.1.0 root=PARTUUID=1b2c3d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d ro\n",
       "259:2"},
      {"root=PARTUUID=1B2C3D4E-5F60-4A7B-8C9D-0E1F2A3B4C5D", "259:2"},
      {"root=UUID=6a1f0b7e-c3d2-4b5a-8f9e-0d1c2b3a4f5e ro", "253:1"},
      {"root=LABEL=fedora", "8:18"},
      {"root=\"PARTLABEL=Linux filesystem\" ro", "259:2"},
      {"\"root=PARTLABEL=Linux filesystem\" ro", "259:2"},
      {"root=/dev/sdb2", "8:18"},
      {"root=/dev/mapper/vg-root", "253:1"},
      {"root=/dev/disk/by-label/fedora", "8:18"},
      {"root=0812", "8:18"},
      {"root=812", "8:18"},
      {"root=10302", "259:2"},
      {"root=11032c", "259:300"},  // minors past 255 go above the major
      {"root=8:18", "8:18"},
      {"root=/dev/sda2 ro root=/dev/sdb2", "8:18"},  // the kernel takes the last
      {"root=/dev/sdb2 -- root=/dev/sda2", "8:18"},  // after "--" it is init's
      {"quiet \"init=/bin/sh -- root=/dev/sda2\" root=/dev/sdb2", "8:18"},
      {"root=PARTUUID=00000000-0000-0000-0000-000000000000", std::nullopt},
      {"root=PARTUUID=1b2c3d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d/PARTNROFF=1", std::nullopt},
      {"root=UUID=../../sdb2", std::nullopt},
      {"root=LABEL=Fedora", std::nullopt},  // labels are matched as written
      {"root=sdb2", std::nullopt},          // the kernel wants /dev/ before a name
      {"root=/dev/nfs nfsroot=10.0.0.1:/srv/root", std::nullopt},
      {"root=08g2", std::nullopt},
      {"root=8:", std::nullopt},
      {"root=", std::nullopt},
      {"root=/dev/sdb2 root=", std::nullopt},
      {"BOOT_IMAGE=/vmlinuz-6.1.0 ro quiet", std::nullopt},
  };
  // One fixture serves all cases, since only the command line is rewritten between them.
  for (const Case& c : cases) {
    fixture.Write("proc/cmdline", c.cmdline);
    EXPECT_EQ(RootDeviceFromMountTable(fixture.roots()), c.device) << c.cmdline;
  }
  // A command line that cannot be read counts the same as one without root=.
  std::filesystem::remove(fixture.roots().proc + "/cmdline");
  EXPECT_EQ(RootDeviceFromMountTable(fixture.roots()), std::nullopt);
}

}  // namespace
}  // namespace mc
