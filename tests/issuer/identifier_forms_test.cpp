// The forms of identifier read back from decoded codes: the composition's
// own examples, each with every form it fits and the pieces that can be
// told apart, and the differences between two codes in words.
#include "issuer/identifier_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "machineid/GDS.h"
#include "tests/support/fake_sources.h"

namespace mc {
namespace {

using test_support::FakeSources;
using test_support::kAdapter;
using test_support::kProcessor;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<MachineIdRule> Forms(const std::string& identifier) {
  std::vector<MachineIdRule> forms;
  for (const IdentifierReading& reading : ReadIdentifier(identifier)) forms.push_back(reading.rule);
  return forms;
}

const IdentifierReading* Reading(const std::vector<IdentifierReading>& readings,
                                 MachineIdRule rule) {
  for (const IdentifierReading& reading : readings) {
    if (reading.rule == rule) return &reading;
  }
  return nullptr;
}

constexpr auto kDrive = MachineIdRule::kDrive;
constexpr auto kUnit = MachineIdRule::kUnitSerial;
constexpr auto kFallback = MachineIdRule::kFallback;
constexpr auto kSecondary = MachineIdRule::kSecondary;

TEST(ReadIdentifier, EachIdentifierFitsTheFormsThatCouldHaveMadeIt) {
  struct Case {
    std::string identifier;
    std::vector<MachineIdRule> forms;
  } cases[] = {
      {"12345678ABSAMPL", {kDrive, kUnit}},  // serial tail and model head
      {"1234DISK X", {kDrive}},              // a space: no unit serial keeps one
      {"12345678ABDISK ", {kDrive}},         // the model cut just after a space
      {"SAMPLE DISK 500", {kDrive}},
      {"9876543210", {kDrive, kUnit, kFallback}},
      {"ABC0A1B2C3D4E5F", {kDrive, kUnit, kFallback}},  // unit serial start and the adapter
      {"06A90E3FF", {kDrive, kFallback}},               // the processor fragment alone
      {"A VERY LONG UNIT SERIAL", {}},                  // spaces, and longer than 15
      {"AVERYLONGUNITSERIALNUMBER", {kUnit}},
      {"36A92187BAE3BEBB_0A1B2C3D4E5F", {kUnit, kSecondary}},
      {"36A92187BAE3BEBB_", {kUnit, kSecondary}},                 // no adapter
      {"_0A1B2C3D4E5F", {kDrive, kUnit, kFallback, kSecondary}},  // no CPUID: fits every form
      {"_", {kSecondary}},                                        // neither
      {"ab", {}},                                                 // too short for a primary
      {" abcdef", {}},                   // every primary is trimmed at its start
      {"36A90F_0A1B2C3D4E5F", {kUnit}},  // a 0 and an F: not the secondary
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Forms(c.identifier), ElementsAreArray(c.forms)) << c.identifier;
  }
}

// Each rule run forward, by the compositions themselves over sources of
// known values, and what it made read back: the decoder names that rule
// among the forms it finds, and gives back the pieces it can tell apart.
TEST(ReadIdentifier, NamesTheRuleThatComposedTheIdentifierAndReadsBackItsPieces) {
  using Pieces = std::vector<std::pair<std::string, std::string>>;  // sources, value
  struct Case {
    const char* what;
    std::string serial, model, unit, adapter, processor;
    bool special;
    MachineIdRule rule;
    Pieces pieces;
  } cases[] = {
      {"the drive's serial tail and model head",
       "WD-WCC4N1234567",
       "WDC WD10EZEX",
       "",
       kAdapter,
       kProcessor,
       false,
       kDrive,
       {{"S+M", "C4N1234567WDC W"}}},
      {"the drive's, cut just after a space",
       "XY12345678AB",
       "DISK 500GB",
       "",
       "",
       "",
       false,
       kDrive,
       {{"S+M", "12345678ABDISK "}}},
      {"the unit serial, its spaces removed",
       "",
       "",
       " 98 76 54 32 10 ",
       kAdapter,
       kProcessor,
       false,
       kUnit,
       {{"U", "9876543210"}}},
      {"a unit serial longer than 15",
       "",
       "",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "",
       "",
       false,
       kUnit,
       {{"U", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}}},
      {"the fallback: a short unit serial and the processor's pieces",
       "",
       "",
       "XY",
       "",
       kProcessor,
       false,
       kFallback,
       {{"U", "XY"}, {"P", "06A90E3FF"}}},
      {"the fallback cut at 15",
       "",
       "",
       "ABC",
       kAdapter,
       kProcessor,
       false,
       kFallback,
       {{"U+A+P", "ABC0A1B2C3D4E5F"}}},
      {"the fallback: the processor's pieces alone",
       "",
       "",
       "",
       "",
       kProcessor,
       false,
       kFallback,
       {{"U+A+P", "06A90E3FF"}}},
      {"the secondary, by the check box",
       "WD-WCC4N1234567",
       "WDC WD10EZEX",
       "",
       kAdapter,
       kProcessor,
       true,
       kSecondary,
       {{"P", "36A92187BAE3BEBB"}, {"A", "0A1B2C3D4E5F"}}},
      {"the secondary, for a primary too short",
       "AB12",
       "",
       "",
       kAdapter,
       kProcessor,
       false,
       kSecondary,
       {{"P", "36A92187BAE3BEBB"}, {"A", "0A1B2C3D4E5F"}}},
      {"the secondary without an adapter",
       "",
       "",
       "",
       "",
       kProcessor,
       true,
       kSecondary,
       {{"P", "36A92187BAE3BEBB"}, {"A", ""}}},
      {"the secondary of no source at all",
       "",
       "",
       "",
       "",
       "",
       false,
       kSecondary,
       {{"P", ""}, {"A", ""}}},
  };
  for (const Case& c : cases) {
    FakeSources sources;
    sources.serial = c.serial;
    sources.model = c.model;
    sources.unitSerial = c.unit;
    sources.adapter = c.adapter;
    sources.processor = c.processor;
    const ChosenMachineId chosen = ChooseMachineId(sources, c.special);
    EXPECT_EQ(chosen.Rule(), c.rule) << c.what;
    const std::vector<IdentifierReading> readings = ReadIdentifier(chosen.Id());
    const IdentifierReading* reading = Reading(readings, chosen.Rule());
    if (reading == nullptr) {
      ADD_FAILURE() << c.what << ": the decoder does not find the rule that made \"" << chosen.Id()
                    << "\"";
      continue;
    }
    Pieces pieces;
    for (const IdentifierPiece& piece : reading->pieces) {
      pieces.emplace_back(piece.sources, piece.value);
    }
    EXPECT_EQ(pieces, c.pieces) << c.what;
  }
}

TEST(ReadIdentifier, PiecesAreGivenApartWhereTheCompositionMarksThem) {
  // Where the serial ends and the model begins is not recorded: one piece,
  // said to be both.
  const auto drive = ReadIdentifier("12345678ABDISK ");
  ASSERT_NE(Reading(drive, kDrive), nullptr);
  ASSERT_EQ(Reading(drive, kDrive)->pieces.size(), 1u);
  EXPECT_EQ(Reading(drive, kDrive)->pieces[0].sources, "S+M");
  EXPECT_EQ(Reading(drive, kDrive)->pieces[0].value, "12345678ABDISK ");
  EXPECT_THAT(Reading(drive, kDrive)->pieces[0].what, HasSubstr("not recorded"));

  const auto secondary = ReadIdentifier("36A92187BAE3BEBB_0A1B2C3D4E5F");
  const IdentifierReading* form = Reading(secondary, kSecondary);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->pieces.size(), 2u);
  EXPECT_EQ(form->pieces[0].value, "36A92187BAE3BEBB");
  EXPECT_EQ(form->pieces[1].value, "0A1B2C3D4E5F");
  ASSERT_FALSE(form->lost.empty());
  EXPECT_THAT(form->lost[0], HasSubstr("0 and F digits"));
  EXPECT_THAT(Reading(ReadIdentifier("_"), kSecondary)->pieces[0].what, HasSubstr("empty"));
}

TEST(CompareIdentifiers, SaysWhatChangedInWordsAndWhereSeveralReadingsFitGivesEach) {
  EXPECT_THAT(CompareIdentifiers("overlayblk", "overlayblk"),
              ElementsAreArray({"the machine identifier is the same"}));
  // The adapter moved, the processor did not.
  const std::vector<std::string> adapter =
      CompareIdentifiers("36A92187BAE3BEBB_0A1B2C3D4E5F", "36A92187BAE3BEBB_0A1B2C3D4E60");
  EXPECT_THAT(
      adapter,
      ::testing::Contains(HasSubstr("the network adapter changed (0A1B2C3D4E5F to 0A1B2C3D4E60)")));
  EXPECT_THAT(adapter, ::testing::Contains(HasSubstr("the processor is the same")));
  // One form each, the same: the finding alone.
  EXPECT_THAT(
      CompareIdentifiers("1234DISK X", "5678DISK X"),
      ElementsAreArray({"the drive's serial number or model changed: another drive is drive 0"}));
  // From a drive's identifier to the secondary: the form changed, and why it can.
  const std::vector<std::string> form = CompareIdentifiers("1234DISK X", "_0A1B2C3D4E5F");
  EXPECT_THAT(form, ::testing::Contains(HasSubstr("the identifier's form changed")));
  EXPECT_THAT(form, ::testing::Contains(HasSubstr("特殊处理")));
}

}  // namespace
}  // namespace mc
