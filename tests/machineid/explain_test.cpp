/*
 * Runs the explanation of a machine identifier over a faked Windows machine. A test sets up a
 * FakeMachine, Explain() builds the sources on it and hands them to ExplainMachineId, and Source()
 * picks one source out of the result by its key. Empty sources are checked for the exact reason
 * text, and a source that changes between readings for its second value. The fake has to be set up
 * before Explain(), which does its reading within the call.
 */
#include "machineid/explain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machineid/windows_sources.h"
#include "tests/support/fake_machine.h"

namespace mc {
namespace {

using test_support::FakeMachine;
using test_support::FakeUuids;
using ::testing::HasSubstr;

// Sets cycle after the test's own preparation, so it holds whatever UUID answers the test put in.
// The sources live only inside this call, while the explanation is used after they are gone.
MachineIdExplanation Explain(FakeMachine& machine, std::uint32_t family = kPlatformWin32NT,
                             bool special = false) {
  machine.uuids.cycle = true;
  const CnIpUnit unit(machine.modules);
  WindowsMachineIdSources sources(machine.seams, unit, family);
  return ExplainMachineId(sources, special);
}

// Returns a reference into e, so e has to be a named object that outlives the use. An unknown key
// throws, because an empty result would let a misspelt key pass a check for an empty value.
const SourceExplanation& Source(const MachineIdExplanation& e, const std::string& key) {
  for (const SourceExplanation& source : e.sources) {
    if (source.key == key) return source;
  }
  throw std::logic_error("no source " + key);
}

TEST(Explain, NamesEverySourcesValueAndTheRuleThatMadeThePrimary) {
  FakeMachine machine;
  machine.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX");
  machine.SetUnitSerial("WD-WCC4N1234567");
  machine.SetAdapter(true);
  const MachineIdExplanation e = Explain(machine);
  EXPECT_EQ(Source(e, "S").value, "WD-WCC4N1234567");
  EXPECT_EQ(Source(e, "M").value, "WDC WD10EZEX");
  EXPECT_EQ(Source(e, "U").value, "WD-WCC4N1234567");
  EXPECT_EQ(Source(e, "A").value, "0A1B2C3D4E5F");
  EXPECT_EQ(Source(e, "P").value, "000306A9021008007FBAE3FFBFEBFBFF");
  EXPECT_THAT(e.primaryRule, HasSubstr("(S, M)"));
  // The last ten characters of the serial, "C4N1234567", then the first five of the model, "WDC
  // W".
  EXPECT_EQ(e.primary, "C4N1234567WDC W");
  EXPECT_EQ(e.secondary, "36A92187BAE3BEBB_0A1B2C3D4E5F");
  EXPECT_TRUE(e.shortfall.Empty());
  for (const SourceExplanation& source : e.sources) {
    // A second reading is reported only where it differs from the first, so a steady machine shows
    // none.
    EXPECT_FALSE(source.secondReading) << source.key;
    EXPECT_EQ(source.whyEmpty, "") << source.key;  // "empty_because": null
  }
  EXPECT_TRUE(machine.device.openHandles.empty());
  // Reading P must leave no affinity behind: the current mask is the process mask again.
  EXPECT_EQ(machine.processors.CurrentMask(), machine.processors.processMask);
}

TEST(Explain, GivesTheReasonForEachEmptySource) {
  // Each setUp changes a machine that has an adapter but no drive replies, and key names the
  // source whose reason is checked. Where the fake device supplies failureDetail, the reason is
  // the kind of failure, a colon and that detail.
  struct Case {
    const char* what;
    std::function<void(FakeMachine&)> setUp;
    std::string key, reason;
  } cases[] = {
      {"drive missing",
       [](FakeMachine& m) {
         m.device.opens = false;
         m.device.failure = DeviceFailure::kNoDevice;
         m.device.failureDetail = "no physical disk 0";
       },
       "S", "no device: no physical disk 0"},
      {"no rights",
       [](FakeMachine& m) {
         m.device.failure = DeviceFailure::kNoRights;
         m.device.failureDetail = "no rights to /dev/sda";
       },
       "M", "no rights: no rights to /dev/sda"},
      {"request refused", [](FakeMachine&) {}, "U", "request refused: refused"},
      {"another page",
       [](FakeMachine& m) {
         // The reply must exist before it is changed. The page starts at byte 76 of the block, so
         // byte 77 is its page code.
         m.SetUnitSerial("X");
         (*m.device.replies[kIoctlScsiPassThrough])[77] = 0x83;
       },
       "U", "reply for another page (0x83)"},
      {"page length 0", [](FakeMachine& m) { m.SetUnitSerial(""); }, "U", "page length 0"},
      {"first UUID status",
       [](FakeMachine& m) {
         m.uuids.answers = {{1824, FakeUuids::WithNode({1, 2, 3, 4, 5, 6})}};
       },
       "A", "UUID status 1824 on the first call (RPC_S_UUID_LOCAL_ONLY: no network adapter)"},
      {"second UUID status",
       [](FakeMachine& m) {
         // Both answers carry the same node, so the second status alone can empty the source.
         m.uuids.answers = {{0, FakeUuids::WithNode({1, 2, 3, 4, 5, 6})},
                            {5, FakeUuids::WithNode({1, 2, 3, 4, 5, 6})}};
       },
       "A", "UUID status 5 on the second call"},
      {"nodes differ",
       [](FakeMachine& m) {
         m.uuids.answers = {{0, FakeUuids::WithNode({1, 2, 3, 4, 5, 6})},
                            {0, FakeUuids::WithNode({1, 2, 3, 4, 5, 7})}};
       },
       "A", "the two UUIDs' nodes differ: no stable adapter address"},
      {"no UuidCreateSequential",
       [](FakeMachine& m) { m.modules.entryPoints.erase("UuidCreateSequential"); }, "A",
       "no UuidCreateSequential entry point"},
      {"affinity at processor 0", [](FakeMachine& m) { m.processors.unselectable = {0}; }, "P",
       "processor 0 cannot be selected"},
      {"affinity unreadable", [](FakeMachine& m) { m.processors.affinityReadable = false; }, "P",
       "the process affinity cannot be read"},
      {"processor 0 out of reach",
       [](FakeMachine& m) {
         // Mask 0x2 has only bit 1 set, which the reason spells out as processors 1.
         m.processors.processMask = 0x2;
         m.processors.outOfReach = {0};
       },
       "P",
       "processor 0 is out of reach: it may run on processors 1 only: a cpuset, container, "
       "service or job keeps it off processor 0"},
      {"no CPUID", [](FakeMachine& m) { m.SetProcessor(false); }, "P", "processor 0 has no CPUID"},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    machine.SetAdapter(true);
    c.setUp(machine);
    const MachineIdExplanation e = Explain(machine);
    EXPECT_EQ(Source(e, c.key).value, "") << c.what;
    EXPECT_EQ(Source(e, c.key).whyEmpty, c.reason) << c.what;
    EXPECT_TRUE(machine.device.openHandles.empty()) << c.what;
    // The label turns this check on, so renaming that case means changing it here as well.
    if (std::string(c.what) == "no rights") {
      EXPECT_EQ(e.shortfall.rights, "no rights to /dev/sda");
    }
  }
}

// The rule is the primary's own, also where the secondary is composed
// after it and reads the adapter that only the fallback would have read: a
// test machine's disk with the serial "AB12" and no model was named
// "fallback" while its primary came from the drive.
TEST(Explain, TheRuleIsThePrimarysOwnWhenTheSecondaryIsComposedToo) {
  // keys are the sources read for the primary, in reading order, without those read for the
  // secondary. A unit serial of twelve characters ends the search at U; "ABC" is too short, and
  // the fallback then stops at A; an empty one makes it go on to P. "AB12" keeps the drive's rule
  // but brings in the secondary.
  struct Case {
    const char* what;
    std::function<void(FakeMachine&)> setUp;
    bool special;
    const char* rule;
    std::vector<std::string> keys;
    bool secondaryChosen;
  } cases[] = {
      {"a drive identifier too short",
       [](FakeMachine& m) { m.SetDrive("AB12", ""); },
       false,
       "(S, M)",
       {"S", "M"},
       true},
      {"the drive's, with --special",
       [](FakeMachine& m) { m.SetDrive("WD-WCC4N1234567", "WDC WD10EZEX"); },
       true,
       "(S, M)",
       {"S", "M"},
       true},
      {"the unit serial's, with --special",
       [](FakeMachine& m) { m.SetUnitSerial("0123456789AB"); },
       true,
       "(U)",
       {"S", "M", "U"},
       true},
      {"the fallback's, with --special",
       [](FakeMachine& m) { m.SetUnitSerial("ABC"); },
       true,
       "(U, A, P)",
       {"S", "M", "U", "A"},
       true},
      {"the fallback's",
       [](FakeMachine& m) { m.SetUnitSerial(""); },
       false,
       "(U, A, P)",
       {"S", "M", "U", "A", "P"},
       false},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    machine.SetAdapter(true);
    c.setUp(machine);
    const MachineIdExplanation e = Explain(machine, kPlatformWin32NT, c.special);
    EXPECT_THAT(e.primaryRule, HasSubstr(c.rule)) << c.what;
    EXPECT_EQ(e.secondaryChosen, c.secondaryChosen) << c.what;
    // Explain() keeps its sources to itself, so the same machine is read again to get at
    // primarySources.
    const CnIpUnit unit(machine.modules);
    WindowsMachineIdSources sources(machine.seams, unit, kPlatformWin32NT);
    const MachineIdReading reading = ReadMachineId(sources, c.special);
    EXPECT_EQ(reading.primarySources.Keys(), c.keys) << c.what;
  }
}

TEST(Explain, PointsOutASourceThatDiffersBetweenReadings) {
  FakeMachine machine;
  machine.SetAdapter(true);
  int calls = 0;
  // The initial APIC ID in EBX's top byte changes, as on some virtual machines.
  machine.processors.registers = [&calls](std::uint32_t) {
    // Calls 0, 2, 4 give EBX 0x00100800 and calls 1, 3, 5 give 0x01100800. The other three
    // registers hold still, so the difference can name EBX alone.
    return ProcessorSeam::CpuIdRegisters{0x000306A9, (calls++ % 2 ? 0x01u : 0x00u) << 24 | 0x100800,
                                         0x7FBAE3FF, 0xBFEBFBFF};
  };
  machine.processors.count = 1;
  machine.processors.processMask = 0x1;
  const MachineIdExplanation e = Explain(machine);
  const SourceExplanation& p = Source(e, "P");
  ASSERT_TRUE(p.secondReading);
  EXPECT_EQ(p.difference, "EBX changed");
  EXPECT_NE(*p.secondReading, p.value);
  EXPECT_FALSE(Source(e, "A").secondReading);
}

}  // namespace
}  // namespace mc
