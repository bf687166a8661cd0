// S, M and U of Linux disks from fixture trees.
#include "machineid/linux/disk_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using test_support::SysfsFixture;
using Bytes = std::vector<std::uint8_t>;

// Path below sys/devices, given to AddDisk and used again to write the vendor and page files of
// the same disk.
constexpr const char* kAta1 = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";

// Answers as told and counts what it was asked.
class FakeRawDisk final : public RawDiskAccess {
 public:
  // Both requests fail with ENOTTY until a test says otherwise, so a disk that should not need its
  // node gets no help from it.
  RawDiskAnswer identify{false, ENOTTY, {}};
  RawDiskAnswer page{false, ENOTTY, {}};
  // Request and node path in the order asked; an empty list proves that no node was needed.
  std::vector<std::string> asked;
  RawDiskAnswer AtaIdentify(const std::string& node) override {
    asked.push_back("identify " + node);
    return identify;
  }
  RawDiskAnswer InquiryUnitSerialPage(const std::string& node) override {
    asked.push_back("inquiry " + node);
    return page;
  }
};

// Identify data carrying `serial` and `model` in the ATA text layout (two
// characters a word, the first in the high byte, space-padded).
Bytes IdentifyDataFromTexts(const std::string& serial, const std::string& model) {
  Bytes identify(512, 0);
  const auto put = [&](std::string text, std::size_t offset, std::size_t length) {
    // Pads a short text with spaces and cuts a long one, so put cannot write past its field.
    text.resize(length, ' ');
    // i ^ 1 trades the places within a pair: "AB" at offset 20 puts 'A' in byte 21 and 'B' in byte
    // 20.
    for (std::size_t i = 0; i < length; ++i)
      identify[offset + (i ^ 1)] = static_cast<std::uint8_t>(text[i]);
  };
  put(serial, 20, 20);
  put(model, 54, 40);
  return identify;
}

// The ATA information page the kernel keeps for a libata disk.
Bytes AtaInformationPage(const std::string& serial, const std::string& model) {
  // A 60-byte head and the 512 bytes of identify data; of the head only the page code is filled
  // in.
  Bytes page(572, 0);
  page[1] = 0x89;
  const Bytes identify = IdentifyDataFromTexts(serial, model);
  std::copy(identify.begin(), identify.end(), page.begin() + 60);
  return page;
}

// HDIO_GET_IDENTITY as libata answers it: the drive's identify data with
// the serial, firmware and model words overwritten by the same texts in
// reading order (padded with spaces).
Bytes KernelIdentity(const std::string& serial, const std::string& model,
                     const std::string& firmware = "01.01A01") {
  // Each put below replaces a whole field, padding included, so nothing in the swapped order is
  // left in the serial or model. Firmware takes bytes 46 to 53, which are words 23 to 26.
  Bytes identify = IdentifyDataFromTexts(serial, model);
  const auto put = [&](std::string text, std::size_t offset, std::size_t length) {
    text.resize(length, ' ');
    std::copy(text.begin(), text.end(), identify.begin() + static_cast<std::ptrdiff_t>(offset));
  };
  put(serial, 20, 20);
  put(firmware, 46, 8);
  put(model, 54, 40);
  return identify;
}

Bytes UnitSerialPage(const std::string& serial) {
  // The length is a single byte, so serial may have at most 255 characters; 256 would be written
  // as 0.
  Bytes page = {0x00, 0x80, 0x00, static_cast<std::uint8_t>(serial.size())};
  page.insert(page.end(), serial.begin(), serial.end());
  return page;
}

struct Drive {
  DriveIdentity identity;
  std::string unitSerial;
  // Of the last of the two readings that failed, as the drive's requests
  // are asked in that order.
  SourceFailure failure = SourceFailure::kNone;
  std::string detail;
};

Drive Query(LinuxDisks& disks, int index = 0) {
  const DriveReading identity = disks.ReadIdentity(index);
  const SourceReading unit = disks.ReadUnitSerial(index);
  Drive drive{{identity.serial.value, identity.model.value}, unit.value, unit.failure, unit.detail};
  // The unit serial's failure wins, and the identity's shows only when the unit serial was read.
  // When both fail, as in the test without rights, the detail is the one given for the unit
  // serial.
  if (drive.failure == SourceFailure::kNone) {
    drive.failure = identity.serial.failure;
    drive.detail = identity.serial.detail;
  }
  return drive;
}

TEST(LinuxDisks, SataDiskAnswersFromTheKernelsCopiesWithoutRights) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1, 1);
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vpd_pg89",
                AtaInformationPage("   WD-WCC4N1234567", "WDC WD10EZEX-08WN4A0"));
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vpd_pg80",
                UnitSerialPage("     WD-WCC4N1234567"));
  FakeRawDisk raw;
  // Had a node been asked, these would surface as missing rights; the texts below can come only
  // from the files above.
  raw.identify = raw.page = {false, EACCES, {}};  // as for a user without rights
  LinuxDisks device(fixture.roots(), "8:1", raw);
  const Drive drive = Query(device);
  // The 18 characters are padded to the 20 of the identify field, and the model's 20 to 40. The
  // unit serial keeps the length that its own page gives.
  EXPECT_EQ(drive.identity.serial, "   WD-WCC4N1234567  ");
  EXPECT_EQ(drive.identity.model, "WDC WD10EZEX-08WN4A0" + std::string(20, ' '));
  EXPECT_EQ(drive.unitSerial, "     WD-WCC4N1234567");
  EXPECT_TRUE(raw.asked.empty());
}

TEST(LinuxDisks, SataDiskWithoutKernelCopiesAsksTheNodeAndReportsMissingRights) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1);
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  FakeRawDisk raw;
  raw.identify = {false, EACCES, {}};
  raw.page = {false, EPERM, {}};
  LinuxDisks device(fixture.roots(), std::nullopt, raw);
  const Drive denied = Query(device);
  EXPECT_EQ(denied.identity.serial + denied.identity.model + denied.unitSerial, "");
  // Query reports the unit serial's failure here, so this is the EPERM of page, which counts as
  // missing rights just as EACCES does.
  EXPECT_EQ(denied.failure, SourceFailure::kNoRights);
  EXPECT_THAT(denied.detail, ::testing::HasSubstr("/dev/sda"));

  // The same device is asked again after the answers change, so it must see the new ones and not
  // remember the earlier refusal.
  raw.identify = {true, 0, KernelIdentity("S1234567", "MODEL")};
  raw.page = {true, 0, UnitSerialPage("S1234567")};
  const Drive root = Query(device);
  EXPECT_EQ(root.identity.serial, "S1234567" + std::string(12, ' '));
  EXPECT_EQ(root.unitSerial, "S1234567");
  EXPECT_EQ(root.failure, SourceFailure::kNone);
}

// An older kernel without the information page answers through the node;
// the identifier must not change when a kernel upgrade adds the page.
TEST(LinuxDisks, SataDiskGivesTheSameTextsWithAndWithoutTheInformationPage) {
  const std::string serial = "     WD-WCC4N1234567", model = "WDC WD10EZEX-08WN4A0";
  SysfsFixture withPage;
  withPage.AddDisk("sda", "8:0", kAta1);
  withPage.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  withPage.Write(std::string("sys/devices/") + kAta1 + "/vpd_pg89",
                 AtaInformationPage(serial, model));
  SysfsFixture withoutPage;
  withoutPage.AddDisk("sda", "8:0", kAta1);
  withoutPage.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
  FakeRawDisk raw;
  raw.identify = {true, 0, KernelIdentity(serial, model)};

  // Both share one raw disk; the fixture's own dev path in each entry of asked tells which of them
  // used its node.
  LinuxDisks newer(withPage.roots(), "8:0", raw);
  LinuxDisks older(withoutPage.roots(), "8:0", raw);
  const DriveIdentity fromPage = Query(newer).identity;
  const DriveIdentity fromNode = Query(older).identity;
  EXPECT_EQ(fromPage.serial, serial);
  EXPECT_EQ(fromNode.serial, fromPage.serial);
  EXPECT_EQ(fromNode.model, fromPage.model);
  EXPECT_THAT(raw.asked, ::testing::Contains("identify " + withoutPage.roots().dev + "/sda"));
  EXPECT_THAT(raw.asked,
              ::testing::Not(::testing::Contains("identify " + withPage.roots().dev + "/sda")));

  // The firmware words go back into the drive's order as well.
  SourceReading whyNot;
  const std::optional<AtaIdentifyDevice> data = older.AtaIdentify({"sda", ""}, whyNot);
  ASSERT_TRUE(data);
  // The kernel's "01.01A01" is swapped pair by pair: 01 to 10, .0 to 0., 1A to A1, 01 to 10. The
  // text is built from the two ends of the array, as no NUL follows its eight characters.
  EXPECT_EQ(std::string(std::begin(data->firmwareRevision), std::end(data->firmwareRevision)),
            "100.A110");
}

TEST(LinuxDisks, KindsFollowTheDriver) {
  SysfsFixture fixture;
  fixture.AddDisk("sda", "8:0", kAta1);
  // The page holds only zeros and no vendor is written for this disk: the page being there is
  // enough to make it ATA.
  fixture.Write(std::string("sys/devices/") + kAta1 + "/vpd_pg89", std::string(572, '\0'));
  fixture.AddDisk("sdb", "8:16", "pci0000:00/0000:00:10.0/host3/target3:0:0/3:0:0:0");
  fixture.Write("sys/devices/pci0000:00/0000:00:10.0/host3/target3:0:0/3:0:0:0/vendor",
                "SEAGATE \n");
  // libata's vendor alone, from a kernel without the information page.
  const std::string ata2 = "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
  fixture.AddDisk("sdc", "8:32", ata2);
  fixture.Write("sys/devices/" + ata2 + "/vendor", "ATA     \n");
  fixture.AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0");
  fixture.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
  fixture.AddDisk("mmcblk0", "179:0", "platform/soc/mmc0/mmc_host/mmc0/mmc0:0001");
  FakeRawDisk raw;
  const LinuxDisks disks(fixture.roots(), std::nullopt, raw);
  // Keyed by name, so the order of the listing does not matter. at() below throws for a disk that
  // was not listed, instead of adding an empty kind.
  std::map<std::string, std::string> kinds;
  for (const PhysicalDisk& disk : ListPhysicalDisks(fixture.roots(), std::nullopt)) {
    kinds[disk.name] = disks.KindOf(disk);
  }
  EXPECT_EQ(kinds.at("sda"), "ATA");
  EXPECT_EQ(kinds.at("sdb"), "SCSI");
  EXPECT_EQ(kinds.at("sdc"), "ATA");
  EXPECT_EQ(kinds.at("nvme0n1"), "NVMe");
  EXPECT_EQ(kinds.at("vda"), "virtio");
  EXPECT_EQ(kinds.at("mmcblk0"), "other");
}

TEST(LinuxDisks, NvmeDiskShowsItsControllersSerialAndModelAsIdentifyData) {
  SysfsFixture fixture;
  const std::string controller = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
  fixture.AddDisk("nvme0n1", "259:0", controller);
  fixture.Write("sys/devices/" + controller + "/serial", "S4EWNX0R123456      \n");
  fixture.Write("sys/devices/" + controller + "/model",
                "Samsung SSD 970 EVO Plus 1TB            \n");
  FakeRawDisk raw;
  LinuxDisks device(fixture.roots(), "259:2", raw);
  const Drive drive = Query(device);
  // The padding belongs to the value and is kept, giving 20 and 40 characters; only the newline of
  // the file goes.
  EXPECT_EQ(drive.identity.serial, "S4EWNX0R123456      ");
  EXPECT_EQ(drive.identity.model, "Samsung SSD 970 EVO Plus 1TB            ");
  EXPECT_EQ(drive.unitSerial, "");
  // This is the unit serial's failure, since the identity was read.
  EXPECT_EQ(drive.failure, SourceFailure::kRefused);
}

TEST(LinuxDisks, VirtioDiskAnswersOnlyTheUnitSerialWithItsSerial) {
  SysfsFixture fixture;
  fixture.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
  fixture.Write("sys/block/vda/serial", "overlayblk");
  FakeRawDisk raw;
  LinuxDisks device(fixture.roots(), "254:0", raw);
  const Drive drive = Query(device);
  EXPECT_EQ(drive.identity.serial + drive.identity.model, "");
  EXPECT_EQ(drive.unitSerial, "overlayblk");
  // Nothing is sent to the node of a virtio disk, not even for the identify data it lacks.
  EXPECT_TRUE(raw.asked.empty());
}

TEST(LinuxDisks, DriveIndexesFollowTheDiskOrderAndAMissingDriveDoesNotOpen) {
  SysfsFixture fixture;
  fixture.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
  fixture.Write("sys/block/vda/serial", "FIRST-DISK-0001");
  fixture.AddDisk("vdb", "254:16", "pci0000:00/0000:00:05.0/virtio4");
  fixture.Write("sys/block/vdb/serial", "SECOND-DISK-0002");
  // A third disk, on a USB path, that must take neither of the two indexes.
  fixture.AddDisk("sdz", "65:144",
                  "pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host9/target9:0:0/9:0:0:0", 0, true);
  FakeRawDisk raw;
  LinuxDisks device(fixture.roots(), "254:16", raw);  // root on vdb
  // vdb comes before vda because the root device is on it; by name the two would be the other way
  // round.
  EXPECT_EQ(Query(device, 0).unitSerial, "SECOND-DISK-0002");
  EXPECT_EQ(Query(device, 1).unitSerial, "FIRST-DISK-0001");

  SysfsFixture one;
  one.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
  LinuxDisks single(one.roots(), "254:0", raw);
  for (const int index : {1, 2}) {  // any other index is drive 1
    const Drive missing = Query(single, index);
    EXPECT_EQ(missing.failure, SourceFailure::kNoDevice) << index;
    EXPECT_EQ(missing.detail, "no physical disk 1") << index;
  }
}

TEST(LinuxDisks, KernelIdentityAnswersOfAnyLengthGiveAWholeBlock) {
  // An empty answer (no buffer at all), a short one and one longer than the
  // block: the block is what fits, zero beyond it.
  EXPECT_EQ(ParseIdentifyData(AtaOrderFromKernelIdentity({})).serial, "");
  // 30 bytes end inside the serial field, which covers bytes 20 to 39. The letters arrive in
  // reading order, are swapped for the block and swapped back by ParseIdentifyData; the zeros
  // after them end the text.
  std::vector<std::uint8_t> shortAnswer(30, 0);
  shortAnswer[20] = 'A';
  shortAnswer[21] = 'B';
  EXPECT_EQ(ParseIdentifyData(AtaOrderFromKernelIdentity(shortAnswer)).serial, "AB");
  // 88 bytes more than the 512 of the block, which have to be dropped.
  std::vector<std::uint8_t> longAnswer(600, 'x');
  const AtaIdentifyDevice block = AtaOrderFromKernelIdentity(longAnswer);
  // The model fills its 40 bytes without a NUL, so parsing has to stop at the end of the field.
  EXPECT_EQ(ParseIdentifyData(block).model, std::string(40, 'x'));
}

}  // namespace
}  // namespace mc
