/*
 * Checks the drive queries' requests and reply parsing against fakes. A test loads a FakeDevice
 * with a reply block keyed by control code, runs a query, then compares the returned text and the
 * recorded opens, requests and closes with literal values. A code without a loaded reply is
 * refused, which is how the failure paths are reached. The legacy tests script port status and
 * words instead, and check that no drive is opened.
 */
#include "machineid/drive_queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machineid/ata_identify.h"
#include "machineid/drive_requests.h"
#include "machineid/legacy/legacy_drive.h"
#include "machineid/windows_sources.h"
#include "tests/support/fake_machine.h"
#include "tests/support/fake_platform.h"

namespace mc {
namespace {

using test_support::FakeDevice;
using test_support::FakePorts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Bytes = std::vector<std::uint8_t>;

// A SMART reply: the 16-byte head, then identify data whose serial and
// model fields hold `serial` and `model` bytes exactly as given (already
// in the drive's pair-swapped order).
Bytes SmartReply(const Bytes& serialField, const Bytes& modelField) {
  // 528 bytes are the 16-byte head plus 512 bytes of identify data. The serial starts at byte 20
  // of that data (word 10) and the model at byte 54 (word 27). A short field leaves zeros behind
  // it, and these end the text.
  Bytes reply(528, 0);
  std::copy(serialField.begin(), serialField.end(), reply.begin() + 16 + 20);
  std::copy(modelField.begin(), modelField.end(), reply.begin() + 16 + 54);
  return reply;
}

// ATA text: each pair of characters stored second first.
Bytes AtaField(const std::string& text) {
  Bytes field(text.begin(), text.end());
  // "DISK" becomes "IDKS"; the last character of an odd text has no partner and stays in place.
  for (std::size_t i = 0; i + 1 < field.size(); i += 2) std::swap(field[i], field[i + 1]);
  return field;
}

// A reply block for the unit serial request: `page` in the data area.
Bytes ScsiReply(const Bytes& page) {
  Bytes block(268, 0);
  std::copy(page.begin(), page.end(), block.begin() + 76);
  return block;
}

struct DriveQueryTest : ::testing::Test {
  FakeDevice device;
};

TEST(SwapBytePairs, SwapsWholePairsAndLeavesAnOddByte) {
  struct Case {
    Bytes in;
    std::size_t length;
    Bytes out;
  } cases[] = {
      {{1, 2, 3, 4}, 4, {2, 1, 4, 3}},
      {{1, 2, 3, 4, 5}, 5, {2, 1, 4, 3, 5}},
      {{1, 2, 3, 4}, 3, {2, 1, 3, 4}},
      {{1, 2}, 0, {1, 2}},
  };
  for (Case& c : cases) {
    SwapBytePairs(c.in.data(), c.length);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST_F(DriveQueryTest, IdentityRequestIsTheZeroedIdentifyDeviceCommand) {
  device.replies[kSmartRcvDriveData] = SmartReply({}, {});
  ReadDriveIdentity(device, 0);
  EXPECT_THAT(device.openedPaths, ElementsAre("\\\\.\\PhysicalDrive0"));
  EXPECT_THAT(device.accesses, ElementsAre(0xC0000000u));  // GENERIC_READ | GENERIC_WRITE
  EXPECT_THAT(device.shares, ElementsAre(0x3u));           // FILE_SHARE_READ | FILE_SHARE_WRITE
  ASSERT_EQ(device.requests.size(), 1u);
  EXPECT_EQ(device.requests[0].code, 0x7C088u);
  EXPECT_EQ(device.requests[0].outSize, 528u);
  Bytes expected(32, 0);
  expected[0] = 0x00;  // cBufferSize = 512, little-endian
  expected[1] = 0x02;
  // In register order: features, sector count, sector number, cylinder low and high, drive/head,
  // command, reserved. 0xEC is IDENTIFY DEVICE.
  const Bytes registers = {0x00, 0x01, 0x01, 0x00, 0x00, 0xA0, 0xEC, 0x00};
  std::copy(registers.begin(), registers.end(), expected.begin() + 4);
  EXPECT_EQ(device.requests[0].in, expected);  // bDriveNumber and the rest 0
  EXPECT_EQ(device.closes, 1);
}

TEST_F(DriveQueryTest, IdentityTextsAreSwappedAndCutAtTheFirstNul) {
  // Stored as "BADCFE", then filled up with Z and given zeros at bytes 6 and 7, the fourth word of
  // the serial field. The Zs behind the zero word must not come back in the result.
  Bytes sixCharacters = AtaField("ABCDEF");
  sixCharacters.resize(20, 'Z');
  sixCharacters[6] = sixCharacters[7] = 0;  // word 13
  struct Case {
    const char* what;
    Bytes serial, model;
    std::string expectedSerial, expectedModel;
  } cases[] = {
      {"bytes 42 41 44 43", {0x42, 0x41, 0x44, 0x43}, {}, "ABCD", ""},
      {"20 spaces stay", Bytes(20, ' '), AtaField("DISK"), std::string(20, ' '), "DISK"},
      {"full model", AtaField("S1"), AtaField(std::string(40, 'M')), "S1", std::string(40, 'M')},
      {"word 13 zero", sixCharacters, {}, "ABCDEF", ""},
      {"all zero", {}, {}, "", ""},
      {"padded model", AtaField("WD-WCC4N1234567     "), AtaField("WDC WD10EZEX-08WN4A0"),
       "WD-WCC4N1234567     ", "WDC WD10EZEX-08WN4A0"},
  };
  for (const Case& c : cases) {
    FakeDevice fresh;
    fresh.replies[kSmartRcvDriveData] = SmartReply(c.serial, c.model);
    const DriveIdentity identity = ReadDriveIdentity(fresh, 0);
    EXPECT_EQ(identity.serial, c.expectedSerial) << c.what;
    EXPECT_EQ(identity.model, c.expectedModel) << c.what;
    EXPECT_EQ(fresh.closes, 1) << c.what;
  }
}

TEST_F(DriveQueryTest, EveryFailureIsEmptyAndLeavesNoDeviceOpen) {
  device.opens = false;
  EXPECT_EQ(ReadDriveIdentity(device, 0).serial, "");
  EXPECT_EQ(ReadScsiUnitSerial(device, 0), "");
  EXPECT_THAT(device.requests, IsEmpty());

  FakeDevice refusing;  // opens, refuses every request
  DeviceSeam& seams = refusing;
  const DriveIdentity identity = ReadDriveIdentity(seams, 0);
  EXPECT_EQ(identity.serial + identity.model, "");
  EXPECT_EQ(ReadScsiUnitSerial(seams, 0), "");
  // One request for each query: a refusal is not retried, and the handle is still closed each
  // time.
  EXPECT_EQ(refusing.requests.size(), 2u);
  EXPECT_EQ(refusing.closes, 2);
  EXPECT_THAT(refusing.openHandles, IsEmpty());
}

TEST_F(DriveQueryTest, AnyOtherDriveIndexIsPhysicalDrive1) {
  // Index 0 alone names the first drive; 2 and 0xFFFF show that the index is neither put into the
  // path nor rejected.
  for (std::uint16_t index : {1, 2, 0xFFFF}) ReadDriveIdentity(device, index);
  ReadScsiUnitSerial(device, 5);
  EXPECT_THAT(device.openedPaths, ::testing::Each("\\\\.\\PhysicalDrive1"));
  EXPECT_EQ(PhysicalDrivePath(0), "\\\\.\\PhysicalDrive0");
}

TEST_F(DriveQueryTest, UnitSerialRequestIsInquiryForPage80) {
  device.replies[kIoctlScsiPassThrough] = ScsiReply({0, 0x80, 0, 3, 'A', 'B', 'C'});
  EXPECT_EQ(ReadScsiUnitSerial(device, 0), "ABC");
  ASSERT_EQ(device.requests.size(), 1u);
  const FakeDevice::Request& request = device.requests[0];
  EXPECT_EQ(request.code, 0x4D004u);
  EXPECT_EQ(request.outSize, 268u);
  // The 44 bytes are SCSI_PASS_THROUGH in its 32-bit layout, where DataBufferOffset takes four
  // bytes. Sense data starts right behind it at 44 and ends at 68, ahead of the data at 76.
  Bytes expected(44, 0);
  expected[0] = 44;    // Length
  expected[6] = 6;     // CdbLength
  expected[7] = 24;    // SenseInfoLength
  expected[8] = 1;     // DataIn
  expected[12] = 192;  // DataTransferLength
  expected[16] = 2;    // TimeOutValue
  expected[20] = 76;   // DataBufferOffset
  expected[24] = 44;   // SenseInfoOffset
  // INQUIRY with the vital product data bit set, page 0x80 and an allocation length of 0x00C0,
  // which is 192 and has to agree with DataTransferLength.
  const Bytes cdb = {0x12, 0x01, 0x80, 0x00, 0xC0, 0x00};
  std::copy(cdb.begin(), cdb.end(), expected.begin() + 28);
  EXPECT_EQ(request.in, expected);
  EXPECT_EQ(device.closes, 1);
}

TEST_F(DriveQueryTest, UnitSerialReplyRules) {
  // Claims 255 characters, but the data area holds 192 bytes, four of them the page header, so 188
  // is the most that can be returned.
  Bytes full = {0, 0x80, 0, 255};
  for (int i = 0; i < 188; ++i) full.push_back(static_cast<std::uint8_t>('a' + i % 26));
  // Byte 1 is the page code, and byte 3 alone decides where the serial ends, so NUL bytes inside
  // it count. The last expected text needs its explicit length of 4, as a plain literal would end
  // at the first NUL.
  struct Case {
    const char* what;
    Bytes page;
    std::string serial;
  } cases[] = {
      {"another page", {0, 0x83, 0, 3, 'A', 'B', 'C'}, ""},
      {"length 0", {0, 0x80, 0, 0, 'A'}, ""},
      {"length 255 is capped at 188", full, std::string(full.begin() + 4, full.end())},
      {"spaces stay", {0, 0x80, 0, 9, ' ', ' ', 'A', 'B', ' ', 'C', 'D', ' ', ' '}, "  AB CD  "},
      {"NUL bytes stay", {0, 0x80, 0, 4, 'A', 0, 'B', 0}, std::string("A\0B\0", 4)},
  };
  for (const Case& c : cases) {
    FakeDevice fresh;
    fresh.replies[kIoctlScsiPassThrough] = ScsiReply(c.page);
    EXPECT_EQ(ReadScsiUnitSerial(fresh, 0), c.serial) << c.what;
    EXPECT_EQ(fresh.closes, 1) << c.what;
  }
}

TEST(LegacyDriveQueries, The9xFamilyReadsTheControllerAndNeverOpensADrive) {
  FakePorts ports;
  ports.status = [](int read) -> std::uint8_t { return read < 3 ? 0x80 : 0x58; };  // busy, then DRQ
  // Words 10 to 14 "SERIAL0042", high byte first; word 15 would be cut off.
  const std::string serial = "SERIAL0042XX";
  for (int w = 0; w < 6; ++w) {
    ports.words[10 + w] = static_cast<std::uint16_t>(serial[2 * w] << 8 | serial[2 * w + 1]);
  }
  test_support::FakeMachine machine;
  const CnIpUnit unit(machine.modules);
  Windows9xMachineIdSources sources(machine.seams, ports, unit);
  const DriveReading identity = sources.ReadDriveIdentity(1);
  EXPECT_EQ(identity.serial.value, "SERIAL0042");
  EXPECT_EQ(identity.model.value, "");
  // The drive has to be selected at 0x1F6 before the command goes to 0x1F7. Index 1 was asked for
  // above, yet the selection is still 0xA0.
  EXPECT_THAT(ports.writes, ElementsAre(std::pair<std::uint16_t, std::uint8_t>{0x1F6, 0xA0},
                                        std::pair<std::uint16_t, std::uint8_t>{0x1F7, 0xEC}));
  // The whole 512-byte block is taken from the data port, though the serial needs only five words
  // of it.
  EXPECT_EQ(ports.wordReads, 256u);
  EXPECT_EQ(sources.ReadScsiUnitSerial(0).value, "");
  EXPECT_THAT(machine.device.openedPaths, IsEmpty());
}

TEST(LegacyDriveQueries, ASilentOrFailingControllerGivesEmptyTextInBoundedTime) {
  // Each status stays the same forever, so a wait without a limit would hang here. 0xFF keeps the
  // busy bit set, 0x51 carries the error bit 0x01, and 0x50 lacks the data request bit 0x08; in
  // each case the data port must stay unread.
  struct Case {
    const char* what;
    std::function<std::uint8_t(int)> status;
  } cases[] = {
      {"never ready (floating bus)", [](int) -> std::uint8_t { return 0xFF; }},
      {"error bit", [](int) -> std::uint8_t { return 0x51; }},
      {"no data", [](int) -> std::uint8_t { return 0x50; }},
  };
  for (const Case& c : cases) {
    FakePorts ports;
    ports.status = c.status;
    EXPECT_EQ(ReadLegacyDriveSerial(ports), "") << c.what;
    EXPECT_EQ(ports.wordReads, 0u) << c.what;
  }
  FloatingBusPorts floating;
  EXPECT_EQ(ReadLegacyDriveIdentity(floating).serial, "");
}

TEST(DriveQueries, AnotherPlatformFamilyAsksNothing) {
  test_support::FakeMachine machine;
  const CnIpUnit unit(machine.modules);
  // With family 3 both queries give up before a device is opened.
  WindowsMachineIdSources sources(machine.seams, unit, 3);
  EXPECT_EQ(sources.ReadDriveIdentity(0).serial.value, "");
  EXPECT_EQ(sources.ReadScsiUnitSerial(0).value, "");
  EXPECT_THAT(machine.device.openedPaths, IsEmpty());
}

}  // namespace
}  // namespace mc
