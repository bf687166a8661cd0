/*
 * Checks how a machine identifier is composed from the drive, the unit serial, the network adapter
 * and the processor, all answered by a fake that records which were asked. The primary identifier
 * tries its rules in turn and stops asking once one gives text; the secondary asks only the
 * processor and the adapter. ChooseMachineId takes one of the two. The composition and the choice
 * also report the keys of the sources they rest on, which are pinned along with the text, since a
 * source can matter without showing in it.
 */
#include "machineid/GDS.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_sources.h"

namespace mc {
namespace {

using test_support::FakeSources;
using test_support::kAdapter;
using test_support::kProcessor;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Joins the keys in the set's order, so that a whole set compares as one short text such as SMUA.
std::string Keys(const SourceSet& sources) {
  std::string keys;
  for (const std::string& key : sources.Keys()) keys += key;
  return keys;
}

struct PrimaryCase {
  const char* what;
  std::string serial, model, unit, adapter, processor;
  std::string expected;
  std::vector<std::string> calls;  // the sources asked, in order
  // Can leave out a source that was asked: with unit serial ABC and the adapter's 12 characters
  // the 15 are full, so the processor is not among the keys. An empty source that let a later rule
  // run is among them.
  std::string restsOn;             // the keys of the sources whose values it depends on
};

const std::vector<std::string> kDriveOnly = {"drive0"};
const std::vector<std::string> kDriveAndUnit = {"drive0", "unit0"};
const std::vector<std::string> kAll = {"drive0", "unit0", "adapter", "processor"};

// The drive rule joins the last 10 characters of the trimmed serial and the model, cut to 15:
// 12345678AB and SAMPL. The unit serial needs 10 bytes once its spaces are gone, and is then not
// cut. The fallback joins what there is of unit serial, adapter and processor, again cut to 15:
// 0A1B2C3D4E5F and 06A.
TEST(GetPrimaryMachineId, ComposesByTheFirstRuleThatGivesText) {
  const PrimaryCase cases[] = {
      {"serial tail and model head", "        XY12345678AB", "SAMPLE DISK 500GB        ", "", "",
       "", "12345678ABSAMPL", kDriveOnly, "SM"},
      {"long serial", "ABCDEFGHIJKLMNOPQRST", "MODEL-7", "", "", "", "KLMNOPQRSTMODEL", kDriveOnly,
       "SM"},
      {"short serial", "  1234", "DISK X", "", "", "", "1234DISK X", kDriveOnly, "SM"},
      {"cut after a space", "XY12345678AB", "DISK 500GB", "", "", "", "12345678ABDISK ", kDriveOnly,
       "SM"},
      {"model alone", "", "SAMPLE DISK 500GB", "", "", "", "SAMPLE DISK 500", kDriveOnly, "SM"},
      {"serial alone", "  S123  ", "", "", "", "", "S123", kDriveOnly, "SM"},
      {"unit serial, spaces removed", "    ", "     ", " 98 76 54 32 10 ", "", "", "9876543210",
       kDriveAndUnit, "SMU"},
      {"unit serial of 10 bytes", "", "", "\t0123456789\n", kAdapter, kProcessor, "0123456789",
       kDriveAndUnit, "SMU"},
      {"unit serial longer than 15", "", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", "",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kDriveAndUnit, "SMU"},
      {"unit serial keeps other bytes", "", "",
       "AB\tCD\xB0\xA1"
       "EFGH",
       "", "",
       "AB\tCD\xB0\xA1"
       "EFGH",
       kDriveAndUnit, "SMU"},
      {"short unit serial heads the fallback", "", "", "ABC", kAdapter, kProcessor,
       "ABC0A1B2C3D4E5F", kAll, "SMUA"},
      {"unit serial of 9 bytes", "", "", "123456789", kAdapter, kProcessor, "1234567890A1B2C", kAll,
       "SMUA"},
      {"adapter and processor", "", "", "", kAdapter, kProcessor, "0A1B2C3D4E5F06A", kAll, "SMUAP"},
      {"processor alone", "", "", "", "", kProcessor, "06A90E3FF", kAll, "SMUAP"},
      {"short unit serial and processor", "", "", "XY", "", kProcessor, "XY06A90E3FF", kAll,
       "SMUAP"},
      {"nothing", "", "", "", "", "", "", kAll, "SMUAP"},
  };
  for (const PrimaryCase& c : cases) {
    FakeSources sources;
    sources.serial = c.serial;
    sources.model = c.model;
    sources.unitSerial = c.unit;
    sources.adapter = c.adapter;
    sources.processor = c.processor;
    // Starts as the fallback with no sources, so a drive or unit serial case passes only if the
    // call fills it in.
    PrimaryComposition made{MachineIdRule::kFallback, {}};
    EXPECT_EQ(GetPrimaryMachineId(sources, &made), c.expected) << c.what;
    EXPECT_THAT(sources.calls, ElementsAreArray(c.calls)) << c.what;
    // The rule is the last one whose sources were asked.
    const MachineIdRule asked = c.calls == kDriveOnly      ? MachineIdRule::kDrive
                                : c.calls == kDriveAndUnit ? MachineIdRule::kUnitSerial
                                                           : MachineIdRule::kFallback;
    EXPECT_EQ(made.rule, asked) << c.what;
    EXPECT_EQ(Keys(made.sources), c.restsOn) << c.what;
  }
}

// The underscore is written even when a side is empty, and the text is not cut to 15: 16 digits,
// the underscore and 12 more make 29.
TEST(GetSecondaryMachineId, DropsZeroAndFDigitsThenAppendsTheAdapter) {
  struct Case {
    std::string adapter, processor, expected;
  } cases[] = {
      {kAdapter, kProcessor, "36A92187BAE3BEBB_0A1B2C3D4E5F"},
      {"", kProcessor, "36A92187BAE3BEBB_"},
      {kAdapter, "", "_0A1B2C3D4E5F"},
      {"", "", "_"},
      // Exact matches only: a lower-case f (which the processor query never
      // writes) would stay.
      {"", "00ff00FF", "ff_"},
  };
  for (const Case& c : cases) {
    FakeSources sources;
    sources.serial = "SERIAL0001";  // never asked
    sources.adapter = c.adapter;
    sources.processor = c.processor;
    EXPECT_EQ(GetSecondaryMachineId(sources), c.expected);
    // Exactly one of each object, the processor's first; no drive query.
    EXPECT_THAT(sources.calls, ElementsAre("processor", "adapter"));
  }
}

TEST(ChooseMachineId, TheIdentifierUsedRestsOnItsOwnSourcesAndOnThoseThatChoseIt) {
  struct Case {
    const char* what;
    std::string serial, unit, adapter;
    bool special;
    // Reported even when the secondary is used, as with the check box set.
    MachineIdRule primaryRule;
    std::string primarySources;
    MachineIdRule rule;  // of the identifier used
    // The keys behind the identifier used. For AB12 the primary's SM stays in front of AP, because
    // its shortness decided the choice; with the check box set only AP remains.
    std::string id, sources;
  } cases[] = {
      {"the drive's", "WD-WCC4N1234567", "", kAdapter, false, MachineIdRule::kDrive, "SM",
       MachineIdRule::kDrive, "C4N1234567", "SM"},
      {"the check box: the primary plays no part", "WD-WCC4N1234567", "", kAdapter, true,
       MachineIdRule::kDrive, "SM", MachineIdRule::kSecondary, "36A92187BAE3BEBB_0A1B2C3D4E5F",
       "AP"},
      {"a primary too short: its sources chose the secondary", "AB12", "", kAdapter, false,
       MachineIdRule::kDrive, "SM", MachineIdRule::kSecondary, "36A92187BAE3BEBB_0A1B2C3D4E5F",
       "SMAP"},
      {"the unit serial's", "", "0123456789AB", kAdapter, false, MachineIdRule::kUnitSerial, "SMU",
       MachineIdRule::kUnitSerial, "0123456789AB", "SMU"},
      {"the fallback's, P cut off", "", "ABC", kAdapter, false, MachineIdRule::kFallback, "SMUA",
       MachineIdRule::kFallback, "ABC0A1B2C3D4E5F", "SMUA"},
      {"the fallback's, with P", "", "", kAdapter, false, MachineIdRule::kFallback, "SMUAP",
       MachineIdRule::kFallback, "0A1B2C3D4E5F06A", "SMUAP"},
  };
  // The serial WD-WCC4N1234567 gives its last 10 characters, C4N1234567, which are enough to be
  // used; the 4 of AB12 are not, so the secondary takes over.
  for (const Case& c : cases) {
    FakeSources sources;
    sources.serial = c.serial;
    sources.unitSerial = c.unit;
    sources.adapter = c.adapter;
    sources.processor = kProcessor;
    const ChosenMachineId chosen = ChooseMachineId(sources, c.special);
    EXPECT_EQ(chosen.primaryRule, c.primaryRule) << c.what;
    EXPECT_EQ(Keys(chosen.primarySources), c.primarySources) << c.what;
    EXPECT_EQ(chosen.Rule(), c.rule) << c.what;
    EXPECT_EQ(chosen.Id(), c.id) << c.what;
    EXPECT_EQ(Keys(chosen.sources), c.sources) << c.what;
  }
}

}  // namespace
}  // namespace mc
