// The forms of identifier read back from decoded codes: the composition's
// own examples, each with every form it fits and the pieces that can be
// told apart, and the differences between two codes in words.
#include "issuer/identifier_forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mc {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

std::vector<IdentifierForm> Forms(const std::string& identifier) {
  std::vector<IdentifierForm> forms;
  for (const IdentifierReading& reading : ReadIdentifier(identifier)) forms.push_back(reading.form);
  return forms;
}

const IdentifierReading* Reading(const std::vector<IdentifierReading>& readings, IdentifierForm form) {
  for (const IdentifierReading& reading : readings) {
    if (reading.form == form) return &reading;
  }
  return nullptr;
}

constexpr auto kDrive = IdentifierForm::kDrive;
constexpr auto kUnit = IdentifierForm::kUnitSerial;
constexpr auto kFallback = IdentifierForm::kFallback;
constexpr auto kSecondary = IdentifierForm::kSecondary;

TEST(ReadIdentifier, EachIdentifierFitsTheFormsThatCouldHaveMadeIt) {
  struct Case {
    std::string identifier;
    std::vector<IdentifierForm> forms;
  } cases[] = {
      {"12345678ABSAMPL", {kDrive, kUnit}},             // serial tail and model head
      {"1234DISK X", {kDrive}},                         // a space: no unit serial keeps one
      {"12345678ABDISK ", {kDrive}},                    // the model cut just after a space
      {"SAMPLE DISK 500", {kDrive}},
      {"9876543210", {kDrive, kUnit, kFallback}},
      {"ABC0A1B2C3D4E5F", {kDrive, kUnit, kFallback}},  // unit serial start and the adapter
      {"06A90E3FF", {kDrive, kFallback}},               // the processor fragment alone
      {"A VERY LONG UNIT SERIAL", {}},                  // spaces, and longer than 15
      {"AVERYLONGUNITSERIALNUMBER", {kUnit}},
      {"36A92187BAE3BEBB_0A1B2C3D4E5F", {kUnit, kSecondary}},
      {"36A92187BAE3BEBB_", {kUnit, kSecondary}},       // no adapter
      {"_0A1B2C3D4E5F", {kDrive, kUnit, kFallback, kSecondary}},  // no CPUID: fits every form
      {"_", {kSecondary}},                              // neither
      {"ab", {}},                                       // too short for a primary
      {" abcdef", {}},                                  // every primary is trimmed at its start
      {"36A90F_0A1B2C3D4E5F", {kUnit}},                 // a 0 and an F: not the secondary
  };
  for (const Case& c : cases) {
    EXPECT_THAT(Forms(c.identifier), ElementsAreArray(c.forms)) << c.identifier;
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
  EXPECT_THAT(adapter, ::testing::Contains(HasSubstr(
                           "the network adapter changed (0A1B2C3D4E5F to 0A1B2C3D4E60)")));
  EXPECT_THAT(adapter, ::testing::Contains(HasSubstr("the processor is the same")));
  // One form each, the same: the finding alone.
  EXPECT_THAT(CompareIdentifiers("1234DISK X", "5678DISK X"),
              ElementsAreArray({"the drive's serial number or model changed: another drive is drive 0"}));
  // From a drive's identifier to the secondary: the form changed, and why it can.
  const std::vector<std::string> form = CompareIdentifiers("1234DISK X", "_0A1B2C3D4E5F");
  EXPECT_THAT(form, ::testing::Contains(HasSubstr("the identifier's form changed")));
  EXPECT_THAT(form, ::testing::Contains(HasSubstr("特殊处理")));
}

}  // namespace
}  // namespace mc
