// The compositions through the real queries, with only the platform faked.
#include "machineid/platform_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machineid/GDS.h"
#include "machineid/drive_requests.h"
#include "tests/support/fake_platform.h"

namespace mc {
namespace {

using namespace testing;
using Bytes = std::vector<std::uint8_t>;

// A platform whose drive holds `serial` and `model` (as the drive sends
// them: nullopt refuses the request) and answers `unitSerial` for page
// 0x80, whose adapter is 0A1B2C3D4E5F and whose processor 0 gives P.
struct FakeMachine {
  FakeVersion version;
  FakeDevice device;
  FakeModules modules;
  FakeUuids uuids;
  FakeSockets sockets;
  FakeProcessors processors;
  FloatingBusPorts ports;
  // Declared after the fakes because members are initialized in declaration order and this one is
  // built from them. It refers to them, so a test can still change a fake afterwards, but a copied
  // FakeMachine would go on using the fakes of the first.
  PlatformSeams seams{version, device, modules, uuids, sockets, processors};

  // Without a serial no reply is stored and the identify request is refused; the model is then not
  // looked at. With a serial, `model` must hold a value too, if only an empty one.
  void SetDrive(std::optional<std::string> serial, std::optional<std::string> model) {
    if (!serial) return;
    // A 16-byte header and the 512-byte identify sector make 528.
    Bytes reply(528, 0);
    auto put = [&](const std::string& text, std::size_t offset) {
      // ATA strings swap the two characters of each 16-bit word, and i ^ 1 does the same: "ABCD"
      // is stored as "BADC". What a short text does not cover stays zero, not blank.
      for (std::size_t i = 0; i < text.size(); ++i) reply[16 + offset + (i ^ 1)] = text[i];
    };
    put(*serial, kIdentifySerialOffset);
    put(*model, kIdentifyModelOffset);
    device.replies[kSmartRcvDriveData] = reply;
  }
  void SetUnitSerial(const std::string& serial) {
    // The inquiry data starts at byte 76: the page code is at 77, the length at 79 and the serial
    // from 80 on. That leaves room for 268 - 80 = 188 characters.
    Bytes block(268, 0);
    block[76 + 1] = 0x80;
    block[76 + 3] = static_cast<std::uint8_t>(serial.size());
    std::copy(serial.begin(), serial.end(), block.begin() + 80);
    device.replies[kIoctlScsiPassThrough] = block;
  }
  void SetAdapter(bool present) {
    // The node is filled in even when the status is 1824 instead of 0, so an absent adapter can be
    // recognized by the status alone.
    const auto node = FakeUuids::WithNode({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    uuids.answers = {{present ? 0 : 1824, node}, {present ? 0 : 1824, node}};
  }
  void SetProcessor(bool present) {
    if (!present) processors.withoutCpuId = {0, 1};
  }
};

// The primary identifier is the last ten characters of the trimmed serial followed by the model,
// cut at 15: "XY12345678AB" and "SAMPLE DISK 500GB" give "12345678AB" + "SAMPL". When both are
// blank the unit serial is asked for and loses its spaces. Ten characters of it are enough, but
// the three of "ABC" are filled up with the adapter address and then P, up to the same 15.
TEST(PlatformSources, PrimaryIdentifierRowsThroughTheRealQueries) {
  const std::string spaces20(20, ' '), spaces40(40, ' ');
  struct Row {
    std::optional<std::string> serial, model;
    std::string unit;
    bool adapter, processor;
    std::string primary;
    bool unitAsked, fallbackAsked;
  } rows[] = {
      {"        XY12345678AB", "SAMPLE DISK 500GB" + std::string(23, ' '), "", true, true,
       "12345678ABSAMPL", false, false},
      {"ABCDEFGHIJKLMNOPQRST", "MODEL-7", "", true, true, "KLMNOPQRSTMODEL", false, false},
      {"  1234", "DISK X", "", true, true, "1234DISK X", false, false},
      {"XY12345678AB", "DISK 500GB", "", true, true, "12345678ABDISK ", false, false},
      {"", "SAMPLE DISK 500GB", "", true, true, "SAMPLE DISK 500", false, false},
      {spaces20, spaces40, " 98 76 54 32 10 ", true, true, "9876543210", true, false},
      {"", "", "ABC", true, true, "ABC0A1B2C3D4E5F", true, true},
      {std::nullopt, std::nullopt, "", true, true, "0A1B2C3D4E5F06A", true, true},
      {"", "", "", false, true, "06A90E3FF", true, true},
      {std::nullopt, std::nullopt, "", false, false, "", true, true},
  };
  for (const Row& row : rows) {
    FakeMachine machine;
    machine.SetDrive(row.serial, row.model);
    if (!row.unit.empty()) machine.SetUnitSerial(row.unit);
    machine.SetAdapter(row.adapter);
    machine.SetProcessor(row.processor);
    const CnIpUnit unit(machine.modules);
    PlatformMachineIdSources sources(machine.seams, machine.ports, unit, kPlatformWin32NT);

    EXPECT_EQ(GetPrimaryMachineId(sources), row.primary);
    // The identify request is made in each row; a second request means the unit serial was asked
    // for too.
    EXPECT_EQ(machine.device.requests.size(), row.unitAsked ? 2u : 1u) << row.primary;
    EXPECT_EQ(machine.uuids.generators.empty(), !row.fallbackAsked) << row.primary;
    // An untouched affinity mask shows that P was not read. The "ABC" row reads it although the
    // adapter address already fills the identifier.
    EXPECT_EQ(machine.processors.masksSet.empty(), !row.fallbackAsked) << row.primary;
    EXPECT_TRUE(machine.device.openHandles.empty());
    EXPECT_EQ(machine.processors.currentMask, machine.processors.processMask);
  }
}

// The underscore stays when a part is missing, so the halves cannot be confused and a machine with
// neither gives "_". No drive is opened for this identifier.
TEST(PlatformSources, SecondaryIdentifierThroughTheRealQueries) {
  struct Row {
    bool adapter, processor;
    std::string secondary;
  } rows[] = {
      {true, true, "36A92187BAE3BEBB_0A1B2C3D4E5F"},
      {false, true, "36A92187BAE3BEBB_"},
      {false, false, "_"},
  };
  for (const Row& row : rows) {
    FakeMachine machine;
    machine.SetAdapter(row.adapter);
    machine.SetProcessor(row.processor);
    const CnIpUnit unit(machine.modules);
    PlatformMachineIdSources sources(machine.seams, machine.ports, unit, kPlatformWin32NT);
    EXPECT_EQ(GetSecondaryMachineId(sources), row.secondary);
    EXPECT_TRUE(machine.device.openedPaths.empty());
    EXPECT_EQ(machine.sockets.startups, 1);  // one TCnIp
  }
}

TEST(PlatformSources, ADriveQueryRefusedForRightsIsReportedOnce) {
  FakeMachine machine;
  machine.device.failure = DeviceFailure::kNoRights;
  machine.device.failureDetail = "no rights to /dev/sda";
  machine.SetUnitSerial("UNIT-SERIAL-0001");  // readable, but the drive's identity was not
  const CnIpUnit unit(machine.modules);
  PlatformMachineIdSources sources(machine.seams, machine.ports, unit, kPlatformWin32NT);
  EXPECT_EQ(GetPrimaryMachineId(sources), "UNIT-SERIAL-0001");
  // The refusal has to outlast the unit serial request that succeeds after it. Taking it also
  // clears it, so the second call gives an empty string.
  EXPECT_EQ(sources.TakeRightsShortfall(), "no rights to /dev/sda");
  EXPECT_EQ(sources.TakeRightsShortfall(), "");

  FakeMachine refused;  // refused for another reason: no shortfall
  refused.SetAdapter(true);
  const CnIpUnit unit2(refused.modules);
  PlatformMachineIdSources sources2(refused.seams, refused.ports, unit2, kPlatformWin32NT);
  // Called for its effect only: a shortfall is recorded while the identifier is being read.
  GetPrimaryMachineId(sources2);
  EXPECT_EQ(sources2.TakeRightsShortfall(), "");
}

}  // namespace
}  // namespace mc
