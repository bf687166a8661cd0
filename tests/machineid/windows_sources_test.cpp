// The compositions through the real queries, with only the platform faked.
#include "machineid/windows_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machineid/GDS.h"
#include "machineid/drive_requests.h"
#include "machineid/legacy/legacy_drive.h"
#include "tests/support/fake_machine.h"

namespace mc {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Each row names the identifier and how far the search had to go. "  1234" and "DISK X" make ten
// characters and end it at the drive; an empty serial leaves the first 15 characters of the model.
// Blank drive strings lead to the unit serial, where " 98 76 54 32 10 " becomes "9876543210" and
// suffices. A unit serial that is short or missing brings in the adapter and P, as in
// "0A1B2C3D4E5F" + "06A".
TEST(WindowsSources, PrimaryIdentifierRowsThroughTheRealQueries) {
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
    WindowsMachineIdSources sources(machine.seams, unit, kPlatformWin32NT);

    EXPECT_EQ(GetPrimaryMachineId(sources), row.primary);
    // One request when the drive's identity is enough, two when the unit serial is asked for as
    // well, even if both are refused.
    EXPECT_EQ(machine.device.requests.size(), row.unitAsked ? 2u : 1u) << row.primary;
    // The adapter and the processor are asked together or not at all, so an early answer costs
    // neither a UUID nor a change of affinity.
    EXPECT_EQ(machine.uuids.generators.empty(), !row.fallbackAsked) << row.primary;
    EXPECT_EQ(machine.processors.masksSet.empty(), !row.fallbackAsked) << row.primary;
    EXPECT_TRUE(machine.device.openHandles.empty());
    // The visit to a processor narrows the mask for a while; it must be the process's own again
    // once the identifier is made.
    EXPECT_EQ(machine.processors.CurrentMask(), machine.processors.processMask);
  }
}

// This identifier joins P and the adapter address with an underscore that stays when either is
// missing. The drive plays no part, so no path may be opened, and the sockets are started once
// even though two values are read.
TEST(WindowsSources, SecondaryIdentifierThroughTheRealQueries) {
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
    WindowsMachineIdSources sources(machine.seams, unit, kPlatformWin32NT);
    EXPECT_EQ(GetSecondaryMachineId(sources), row.secondary);
    EXPECT_TRUE(machine.device.openedPaths.empty());
    EXPECT_EQ(machine.sockets.startups, 1);  // one TCnIp
  }
}

TEST(WindowsSources, ADriveQueryRefusedForRightsIsReportedOnce) {
  FakeMachine machine;
  machine.device.failure = DeviceFailure::kNoRights;
  machine.device.failureDetail = "no rights to /dev/sda";
  // The unit serial is long enough to be the identifier by itself, so only the recorded shortfall
  // tells that it was chosen because the drive's identity could not be read.
  machine.SetUnitSerial("UNIT-SERIAL-0001");  // readable, but the drive's identity was not
  const CnIpUnit unit(machine.modules);
  WindowsMachineIdSources sources(machine.seams, unit, kPlatformWin32NT);
  EXPECT_EQ(GetPrimaryMachineId(sources), "UNIT-SERIAL-0001");
  EXPECT_EQ(sources.TakeShortfall().rights, "no rights to /dev/sda");
  // Taking the shortfall clears it, so a later reading with the same sources cannot report an old
  // refusal as its own.
  EXPECT_EQ(sources.TakeShortfall().rights, "");

  FakeMachine refused;  // refused for another reason: no shortfall
  refused.SetAdapter(true);
  const CnIpUnit unit2(refused.modules);
  WindowsMachineIdSources sources2(refused.seams, unit2, kPlatformWin32NT);
  // The identifier is not needed here; the call is made so that the refusal has a chance to be
  // recorded.
  GetPrimaryMachineId(sources2);
  EXPECT_EQ(sources2.TakeShortfall().rights, "");
}

// The machine is out of sight only when drive 0 is not there at all and no
// adapter gives an address: a drive that opens but gives no serial, one
// that needs rights, or an adapter alone keeps the usual road.
TEST(WindowsSources, TheMachineIsOutOfSightOnlyWithoutADriveAndAnAdapter) {
  // Serves both as the detail the device gives and as the text looked for in the shortfall, so the
  // reason is shown to come through unchanged.
  constexpr const char* kNoDisk = "no whole disk backed by a device in /sys/block";
  struct Case {
    const char* what;
    bool opens;
    DeviceFailure failure;
    bool adapter;
    bool special;
    std::uint32_t family;
    bool outOfSight;
    std::string id;  // the identifier chosen
  } cases[] = {
      {"no drive, no adapter", false, DeviceFailure::kNoDevice, false, false, kPlatformWin32NT,
       true, "06A90E3FF"},
      {"no drive, no adapter, the check box", false, DeviceFailure::kNoDevice, false, true,
       kPlatformWin32NT, true, "36A92187BAE3BEBB_"},
      {"a drive without serial, no adapter: the fallback", true, DeviceFailure::kRefused, false,
       false, kPlatformWin32NT, false, "06A90E3FF"},
      {"a drive that refuses, no adapter", false, DeviceFailure::kRefused, false, false,
       kPlatformWin32NT, false, "06A90E3FF"},
      {"a drive that needs rights, no adapter", false, DeviceFailure::kNoRights, false, false,
       kPlatformWin32NT, false, "06A90E3FF"},
      {"no drive, an adapter", false, DeviceFailure::kNoDevice, true, false, kPlatformWin32NT,
       false, "0A1B2C3D4E5F06A"},
      {"no drive, an adapter, the check box", false, DeviceFailure::kNoDevice, true, true,
       kPlatformWin32NT, false, "36A92187BAE3BEBB_0A1B2C3D4E5F"},
      {"the 9x family asks the ports, never the device", false, DeviceFailure::kNoDevice, false,
       false, kPlatformWin32Windows, false, "06A90E3FF"},
  };
  // Take "no drive, an adapter": the fallback gives the 12 digits of the address and three
  // characters of P, "0A1B2C3D4E5F06A", and nothing is reported. Without the adapter the
  // identifier shrinks to "06A90E3FF" and the machine counts as out of sight. It stays in sight
  // when the failure is kRefused or kNoRights, because a drive is then known to be there.
  for (const Case& c : cases) {
    FakeMachine machine;
    machine.device.opens = c.opens;
    machine.device.failure = c.failure;
    // The same detail is set in every case, even for a drive that refuses or needs rights, so the
    // decision has to come from the kind of failure and not from the text.
    machine.device.failureDetail = kNoDisk;
    machine.SetAdapter(c.adapter);
    const CnIpUnit unit(machine.modules);
    WindowsMachineIdSources nt(machine.seams, unit, c.family);
    Windows9xMachineIdSources legacy(machine.seams, machine.ports, unit);
    // Both sources are built, but only the chosen one is read. The cast gives the two branches a
    // common type, so the reference binds to the object itself and no copy is made.
    MachineIdSources& sources =
        c.family == kPlatformWin32Windows ? static_cast<MachineIdSources&>(legacy) : nt;
    const ChosenMachineId chosen = ChooseMachineId(sources, c.special);
    // An identifier is still formed when the machine is out of sight; the shortfall beside it is
    // what tells the caller not to use it.
    EXPECT_EQ(chosen.Id(), c.id) << c.what;
    EXPECT_EQ(!chosen.shortfall.machine.empty(), c.outOfSight) << c.what;
    // The two must agree with the check box set as well, although the secondary identifier is made
    // without the drive.
    EXPECT_EQ(chosen.primaryShortfall.machine, chosen.shortfall.machine) << c.what;
    // The message has to name both missing things, since either one alone would have kept the
    // machine in sight.
    if (c.outOfSight) {
      EXPECT_THAT(chosen.shortfall.machine, HasSubstr(kNoDisk)) << c.what;
      EXPECT_THAT(chosen.shortfall.machine, HasSubstr("no network adapter")) << c.what;
    }
    // Covers the case where the drive opens and then refuses: its handle must be closed on that
    // path too.
    EXPECT_TRUE(machine.device.openHandles.empty()) << c.what;
  }
}

}  // namespace
}  // namespace mc
