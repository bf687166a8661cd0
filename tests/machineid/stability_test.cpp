/*
 * Reads the identifier sources of a fake machine several times over and checks the report: which
 * sources moved, which identifiers rest on them and whether the identifier in use can be relied
 * on. The helpers wire a FakeMachine through the real WindowsMachineIdSources into CheckStability
 * and pick one source out of the report by its key. A moving source spoils the verdict only when
 * the identifier in use rests on it, so most tests check `touches` and `movingSources` beside
 * `stable`.
 */
#include "machineid/stability.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "machineid/windows_sources.h"
#include "tests/support/fake_machine.h"

namespace mc {
namespace {

using test_support::FakeMachine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The processors go in twice, within machine.seams for the readings and directly for the moves
// from processor to processor. Both are the same fake, so a test sees the mask changes of either.
// `special` makes the secondary identifier the one in use.
StabilityReport Check(FakeMachine& machine, bool special, int readings) {
  machine.uuids.cycle = true;
  const CnIpUnit unit(machine.modules);
  WindowsMachineIdSources sources(machine.seams, unit, kPlatformWin32NT);
  return CheckStability(sources, machine.processors, special, readings);
}

// The result points into `report`, which must outlive it. An unknown key throws, so a misspelt one
// fails the test instead of passing as a source that does not move.
const SourceStability& Source(const StabilityReport& report, const std::string& key) {
  for (const SourceStability& source : report.sources) {
    if (source.key == key) return source;
  }
  throw std::logic_error("no source " + key);
}

// A virtual machine whose initial APIC ID in EBX's top byte changes from
// reading to reading, with a drive that gives the primary identifier.
void SetMovingApicIdMachine(FakeMachine& machine) {
  machine.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX");
  machine.SetAdapter(true);
  // Only reads on processor 0 are counted, and the count lives in the lambda. reads / 5 % 3 is 0
  // for reads 1 to 4, 1 for 5 to 9, 2 for 10 to 14 and then 0 again, so EBX goes through
  // 0x00100800, 0x01100800 and 0x02100800 while the other registers stay put.
  machine.processors.registers = [reads = 0u](std::uint32_t processor) mutable {
    if (processor == 0) ++reads;
    return ProcessorSeam::CpuIdRegisters{0x000306A9, (reads / 5 % 3) << 24 | 0x100800, 0x7FBAE3FF,
                                         0xBFEBFBFF};
  };
}

TEST(StabilityCheck, AMovingSourceCountsOnlyForTheIdentifiersThatRestOnIt) {
  FakeMachine machine;
  SetMovingApicIdMachine(machine);
  const StabilityReport primary = Check(machine, false, 12);
  EXPECT_EQ(primary.readings, 12);
  const SourceStability& p = Source(primary, "P");
  EXPECT_TRUE(p.Moves());
  // Twelve readings are enough to reach all three EBX values; the repeats count once.
  EXPECT_EQ(p.values.size(), 3u);
  EXPECT_EQ(p.change, "EBX changed");
  EXPECT_THAT(p.touches, ElementsAre("secondary"));
  for (const char* key : {"S", "M", "U", "A"}) EXPECT_FALSE(Source(primary, key).Moves()) << key;
  EXPECT_THAT(Source(primary, "S").touches, ElementsAre("primary"));
  EXPECT_THAT(Source(primary, "A").touches, ElementsAre("secondary"));
  EXPECT_THAT(primary.primary.movingSources, IsEmpty());
  EXPECT_THAT(primary.secondary.movingSources, ElementsAre("P"));
  EXPECT_TRUE(primary.secondary.Moves());
  EXPECT_EQ(primary.used.name, "primary");
  EXPECT_TRUE(primary.stable);
  EXPECT_THAT(primary.verdict, HasSubstr("stable: the primary identifier"));

  // A new machine, because the read counter of the first would carry on from where its run ended.
  FakeMachine again;
  SetMovingApicIdMachine(again);
  const StabilityReport special = Check(again, true, 12);
  EXPECT_EQ(special.used.name, "secondary");
  EXPECT_FALSE(special.stable);
  EXPECT_EQ(special.verdict,
            "unstable: the secondary identifier, which the machine code is made from, took 3 "
            "values in 12 readings: P moved");
}

// The primary identifier is "ABC" and the 12 digits of the adapter address, 15 characters in all.
// P is read and does move, but none of it gets into the text, so `touches` must follow what the
// identifier contains and not what was read for it.
TEST(StabilityCheck, AFallbackThatPCannotReachIsNotTouchedByP) {
  FakeMachine machine;
  SetMovingApicIdMachine(machine);
  machine.SetDrive("", "");
  machine.SetUnitSerial("ABC");  // with the adapter, the fallback's 15 characters are full
  const StabilityReport report = Check(machine, false, 6);
  EXPECT_TRUE(Source(report, "P").Moves());
  EXPECT_THAT(Source(report, "P").touches, ElementsAre("secondary"));
  EXPECT_THAT(Source(report, "U").touches, ElementsAre("primary"));
  EXPECT_THAT(report.primary.movingSources, IsEmpty());
  EXPECT_TRUE(report.stable);
}

TEST(StabilityCheck, ReadsOnEachProcessorInTurnAndPutsTheAffinityBack) {
  FakeMachine machine;
  machine.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX");
  machine.SetAdapter(true);
  machine.processors.count = 3;
  // Bits 1 and 2 are set, so of the three processors the readings may use only 1 and 2, and
  // processor 0 must not be visited for a turn.
  machine.processors.processMask = 0x6;  // started with taskset -c 1,2
  const StabilityReport report = Check(machine, false, 4);
  EXPECT_EQ(report.processors.List(), "1-2");
  EXPECT_EQ(report.unmovedReadings, 0);
  // The affinity each processor visit started from: the first reading's is
  // the program's own, the others' the processor of their turn.
  std::vector<std::uint64_t> starts = machine.processors.masksRead;
  // std::unique drops only neighbouring repeats, so the visits of one reading become one entry
  // while the return to processor 1 in the fourth reading stays: 0x6, 0x2, 0x4, 0x2.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  EXPECT_THAT(starts, ElementsAre(0x6u, 0x2u, 0x4u, 0x2u));
  EXPECT_EQ(machine.processors.CurrentMask(), 0x6u);
  EXPECT_TRUE(report.stable);
  EXPECT_TRUE(machine.device.openHandles.empty());
}

TEST(StabilityCheck, ADriveThatAnswersOnlySometimesMovesThePrimary) {
  FakeMachine machine;
  machine.SetAdapter(true);
  machine.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX");
  // Every other identify request is refused, as by a drive waking up.
  struct Flaky final : public DeviceSeam {
    explicit Flaky(DeviceSeam& inner) : inner(inner) {}
    DeviceSeam& inner;
    int requests = 0;
    Handle Open(std::string_view path, std::uint32_t a, std::uint32_t s) override {
      return inner.Open(path, a, s);
    }
    bool IoControl(Handle d, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                   std::uint32_t outSize, std::uint32_t& returned) override {
      // The count goes up for identify requests only, since && stops at any other code. Requests 0
      // and 1 are answered, 2 and 3 refused, 4 and 5 answered again.
      if (code == kSmartRcvDriveData && requests++ % 4 >= 2) return false;
      return inner.IoControl(d, code, in, inSize, out, outSize, returned);
    }
    void Close(Handle d) override { inner.Close(d); }
  } flaky(machine.device);
  // Built by hand instead of through Check, because machine.seams leads to the plain device and
  // would go past `flaky`.
  PlatformSeams seams{machine.version, flaky,           machine.modules,
                      machine.uuids,   machine.sockets, machine.processors};
  machine.uuids.cycle = true;
  const CnIpUnit unit(machine.modules);
  WindowsMachineIdSources sources(seams, unit, kPlatformWin32NT);
  const StabilityReport report = CheckStability(sources, machine.processors, false, 6);
  EXPECT_TRUE(Source(report, "S").Moves());
  EXPECT_THAT(Source(report, "S").touches, ElementsAre("primary"));
  // Serial and model come in one reply, so a refused request takes both away and S and M move
  // together.
  EXPECT_THAT(report.used.movingSources, ElementsAre("S", "M"));
  EXPECT_FALSE(report.stable);
  EXPECT_THAT(report.verdict, HasSubstr("S, M moved"));
}

TEST(StabilityCheck, WhatTheProcessCannotReadMakesTheVerdict) {
  FakeMachine rights;
  rights.SetAdapter(true);
  rights.device.failure = DeviceFailure::kNoRights;
  rights.device.failureDetail = "no rights to /dev/sda";
  const StabilityReport noRights = Check(rights, false, 3);
  // Readings that agree are not enough: with rights missing the report is not stable, and the
  // verdict names the missing rights instead of a source.
  EXPECT_FALSE(noRights.stable);
  EXPECT_EQ(noRights.shortfall.rights, "no rights to /dev/sda");
  EXPECT_EQ(noRights.verdict,
            "no machine code is made here: rights missing: no rights to /dev/sda");

  FakeMachine confined;
  confined.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX");
  confined.SetAdapter(true);
  // The process may run on processor 1 only, and moving to processor 0 fails as out of reach. That
  // matters to the secondary identifier alone, so the same machine is stable in one run and not in
  // the other.
  confined.processors.processMask = 0x2;
  confined.processors.outOfReach = {0};
  EXPECT_TRUE(Check(confined, false, 3).stable);  // the primary does not rest on P
  const StabilityReport special = Check(confined, true, 3);
  EXPECT_FALSE(special.stable);
  EXPECT_THAT(special.verdict, HasSubstr("processor 0 is out of reach"));
  EXPECT_EQ(confined.processors.CurrentMask(), 0x2u);

  // No drive and no adapter in sight: no code, whatever the readings say.
  FakeMachine unseen;
  unseen.SetAdapter(false);
  unseen.device.opens = false;
  unseen.device.failure = DeviceFailure::kNoDevice;
  unseen.device.failureDetail = "no whole disk backed by a device in /sys/block";
  const StabilityReport notVisible = Check(unseen, false, 3);
  EXPECT_FALSE(notVisible.stable);
  EXPECT_THAT(notVisible.shortfall.machine, HasSubstr("/sys/block"));
  EXPECT_THAT(notVisible.verdict,
              HasSubstr("no machine code is made here: the machine is not visible: "));
  // A drive in sight without a serial keeps the usual fallback.
  unseen.device.opens = true;
  unseen.device.failure = DeviceFailure::kRefused;
  const StabilityReport seen = Check(unseen, false, 3);
  // Only the drive's answer has changed: it opens but refuses the request. The adapter is still
  // absent, yet that alone is no shortfall.
  EXPECT_TRUE(seen.shortfall.Empty());
  EXPECT_TRUE(seen.stable);
}

}  // namespace
}  // namespace mc
