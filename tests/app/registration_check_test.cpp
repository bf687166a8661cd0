// Registration codes checked on fake machines: each verdict, each refusal,
// and which sources a check reads.
#include "app/registration_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "issuer/registration_code.h"
#include "issuer/signature.h"
#include "tests/support/fake_sources.h"

namespace mc {
namespace {

using test_support::FakeSources;
using ::testing::HasSubstr;

// Days are 16-bit counts from 1970-01-01: 20454 of them reach 2026-01-01, and 350 more reach
// 2026-12-17.
constexpr std::uint16_t kToday = 20804;  // 2026-12-17
const std::string kName = "Example Trading Co.";

using test_support::DriveMachine;
using test_support::kDrivePrimary;
using test_support::kSecondary;

SigningKey NewKey() {
  std::string error;
  std::optional<SigningKey> key = SigningKey::Generate(error);
  EXPECT_TRUE(key) << error;
  return std::move(*key);
}

// Made on first use and kept for the whole run, so that Signed signs and Check verifies with the
// two halves of one key pair.
const SigningKey& VendorKey() {
  static const SigningKey key = NewKey();
  return key;
}

// Leaves expiresDay at its default. A test that wants an expiry sets it before signing, since a
// change after signing breaks the signature. The name hashed here has to be the name later given
// to Signed.
RegistrationContent ContentFor(std::string identifier, bool secondary = false,
                               const std::string& name = kName) {
  RegistrationContent content;
  content.identifier = std::move(identifier);
  content.secondary = secondary;
  content.nameHash = NameHash(name);
  // 20804 - 30 = 20774, so the code was issued before the day of the check.
  content.issuedDay = kToday - 30;
  content.features = "pro;seats=3";
  return content;
}

// The signature covers the content together with the name. Passing another key gives a well-formed
// code that the vendor's public key does not verify.
RegistrationCode Signed(const RegistrationContent& content, const std::string& name = kName,
                        const SigningKey& key = VendorKey()) {
  std::string error;
  const std::optional<Signature> signature = key.Sign(SignedMessage(content, name), error);
  EXPECT_TRUE(signature) << error;
  // A failed signing is already reported by the EXPECT above. The value-initialised signature
  // still lets the helper return a code, as gtest's ASSERT macros cannot be used in a function
  // that returns a value.
  return {content, signature.value_or(Signature{})};
}

// Hands the code over in its text form, so the writing and the reading back of that text are
// tested along with the verdict.
RegistrationCheck Check(const RegistrationCode& code, MachineIdSources& sources,
                        const std::string& name = kName, std::uint16_t today = kToday) {
  return CheckRegistration(RegistrationText(code), name, VendorKey().Public(), sources, today);
}

// A failure holds either a verdict or a refusal, and the type of the expected value picks which
// one is looked for. get_if gives null for the other alternative, so a refusal with any kind does
// not pass for a verdict, nor the reverse.
template <typename Failure>
bool FailedWith(const RegistrationCheck& check, Failure expected) {
  // A code that fits has no failure and so matches no expectation.
  if (!check.failure) return false;
  if constexpr (std::is_same_v<Failure, RegistrationVerdict>) {
    const auto* verdict = std::get_if<RegistrationVerdict>(&*check.failure);
    return verdict != nullptr && *verdict == expected;
  } else {
    const auto* refusal = std::get_if<Refusal>(&*check.failure);
    return refusal != nullptr && refusal->kind == expected;
  }
}

TEST(RegistrationCheck, ACodeSignedForThisNameAndMachineFits) {
  for (const bool secondary : {false, true}) {
    FakeSources machine = DriveMachine();
    const RegistrationCheck check =
        Check(Signed(ContentFor(secondary ? kSecondary : kDrivePrimary, secondary)), machine);
    EXPECT_FALSE(check.failure) << check.message;
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(check.code);
    EXPECT_EQ(check.code->content.features, "pro;seats=3");
  }
  // The name as the tool takes it: trimmed, from UTF-8 into code page 936.
  FakeSources machine = DriveMachine();
  // Four characters of two bytes each. The code is signed over these bytes while the check gets
  // padded UTF-8, so it fits only if the check trims and converts before it compares.
  const std::string chinese = "\xB1\xB1\xBE\xA9\xB9\xAB\xCB\xBE";  // 北京公司 in code page 936
  const RegistrationCheck check =
      Check(Signed(ContentFor(kDrivePrimary, false, chinese), chinese), machine, "  北京公司 ");
  EXPECT_FALSE(check.failure) << check.message;
}

TEST(RegistrationCheck, EachVerdictAndWhatItSays) {
  RegistrationContent expiring = ContentFor(kDrivePrimary);
  // 20804 - 1 = 20803, which the message has to show as 2026-12-16. The row with expiry 20804
  // shows that the last day itself still counts as valid.
  expiring.expiresDay = kToday - 1;
  RegistrationContent lastDay = ContentFor(kDrivePrimary);
  lastDay.expiresDay = kToday;
  std::string error;
  const std::optional<SigningKey> otherVendor = SigningKey::Generate(error);
  ASSERT_TRUE(otherVendor) << error;

  struct Case {
    const char* what;
    std::string text;
    std::string name;
    // Empty for the row that must fit; its says text is then not looked at.
    std::optional<RegistrationVerdict> verdict;
    const char* says;
  } cases[] = {
      {"a machine code instead", "QWJDZGVmZ2hpamtsbW5vcA", kName, RegistrationVerdict::kMalformed,
       "REG-"},
      {"another name", RegistrationText(Signed(ContentFor(kDrivePrimary))), "Another Company Ltd",
       RegistrationVerdict::kOtherName, "another name"},
      {"another vendor's key",
       RegistrationText(Signed(ContentFor(kDrivePrimary), kName, *otherVendor)), kName,
       RegistrationVerdict::kForged, "signature"},
      {"another machine", RegistrationText(Signed(ContentFor("ABCDEFGHIJKLMNO"))), kName,
       RegistrationVerdict::kOtherMachine, "another machine"},
      {"expired yesterday", RegistrationText(Signed(expiring)), kName,
       RegistrationVerdict::kExpired, "2026-12-16"},
      {"valid through today", RegistrationText(Signed(lastDay)), kName, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    FakeSources machine = DriveMachine();
    const RegistrationCheck check =
        CheckRegistration(c.text, c.name, VendorKey().Public(), machine, kToday);
    if (c.verdict) {
      EXPECT_TRUE(FailedWith(check, *c.verdict)) << c.what << ": " << check.message;
      EXPECT_THAT(check.message, HasSubstr(c.says)) << c.what;
    } else {
      EXPECT_FALSE(check.failure) << c.what << ": " << check.message;
    }
  }
}

TEST(RegistrationCheck, AChangedFieldOrSignatureByteIsAForgery) {
  const RegistrationCode good = Signed(ContentFor(kDrivePrimary));
  std::vector<RegistrationCode> changed;
  // The unary plus turns each lambda into a plain function pointer. Without it the five lambdas
  // have five types and cannot share one initializer list.
  for (auto change : {+[](RegistrationContent& c) { c.secondary = !c.secondary; },
                      +[](RegistrationContent& c) { c.issuedDay += 1; },
                      +[](RegistrationContent& c) { c.expiresDay = 40000; },
                      +[](RegistrationContent& c) { c.features = "pro;seats=30"; },
                      +[](RegistrationContent& c) { c.identifier[0] ^= 1; }}) {
    RegistrationCode code = good;
    change(code.content);
    changed.push_back(code);
  }
  // One variant for each byte of the signature, so a verification that skipped some of them would
  // show here.
  for (std::size_t i = 0; i < kSignatureBytes; ++i) {
    RegistrationCode code = good;
    code.signature[i] ^= 0x01;
    changed.push_back(code);
  }
  for (const RegistrationCode& code : changed) {
    FakeSources machine = DriveMachine();
    const RegistrationCheck check = Check(code, machine);
    EXPECT_TRUE(FailedWith(check, RegistrationVerdict::kForged)) << check.message;
    // Nothing is read of a machine for a code that is not the vendor's.
    EXPECT_TRUE(machine.calls.empty());
  }
}

TEST(RegistrationCheck, AnotherMachineNamesWhatChangedAndOnlyTheSourcesItRestsOnCount) {
  const RegistrationCode primary = Signed(ContentFor(kDrivePrimary));
  const RegistrationCode secondary = Signed(ContentFor(kSecondary, true));

  FakeSources newDrive = DriveMachine();
  // Only the serial differs from the machine the code was made for; the model stays.
  newDrive.serial = "WD-WCC4N7654321";
  EXPECT_TRUE(FailedWith(Check(primary, newDrive), RegistrationVerdict::kOtherMachine));

  FakeSources newAdapter = DriveMachine();
  // The secondary identifier rests on adapter and processor, so the message has to tell the
  // changed one from the unchanged one.
  newAdapter.adapter = "0A1B2C3D4E60";
  const RegistrationCheck moved = Check(secondary, newAdapter);
  EXPECT_TRUE(FailedWith(moved, RegistrationVerdict::kOtherMachine)) << moved.message;
  EXPECT_THAT(moved.message, HasSubstr("the network adapter changed"));
  EXPECT_THAT(moved.message, HasSubstr("the processor is the same"));
  // The primary rests on the drive alone: a new adapter leaves it fitting.
  EXPECT_FALSE(Check(primary, newAdapter).failure);
}

TEST(RegistrationCheck, AMachineThatCannotBeReadIsItsRefusalNeverAnotherMachine) {
  const RegistrationCode primary = Signed(ContentFor(kDrivePrimary));
  const RegistrationCode secondary = Signed(ContentFor(kSecondary, true));

  FakeSources noRights = DriveMachine();
  // Serial and model go together with a stated reason, so the check has no drive identity to
  // compare and must report the missing rights instead of a mismatch.
  noRights.serial.clear();
  noRights.model.clear();
  noRights.rightsShortfall = "/dev/sda needs root";
  EXPECT_TRUE(FailedWith(Check(primary, noRights), RefusalKind::kRightsMissing));

  FakeSources cpuset = DriveMachine();
  cpuset.processor.clear();
  cpuset.processorShortfall = "processor 0 is outside this process's cpuset";
  EXPECT_TRUE(FailedWith(Check(secondary, cpuset), RefusalKind::kProcessorOutOfReach));

  // Starts from an empty fake, not from DriveMachine. The processor can be read, yet a machine out
  // of sight is still refused.
  FakeSources container;
  container.processor = test_support::kProcessor;
  container.machineOutOfSight = "no whole disk in /sys/block";
  EXPECT_TRUE(FailedWith(Check(secondary, container), RefusalKind::kMachineNotVisible));
}

TEST(RegistrationCheck, TheNameIsTakenByTheToolsRules) {
  const RegistrationCode code = Signed(ContentFor(kDrivePrimary));
  FakeSources machine = DriveMachine();
  EXPECT_TRUE(FailedWith(Check(code, machine, "abc"), RefusalKind::kNameTooShort));
  EXPECT_TRUE(
      FailedWith(Check(code, machine, "Example\tTrading"), RefusalKind::kNameHasControlCharacter));
  // Both checks above used this machine, so neither bad name led to a read of its sources.
  EXPECT_TRUE(machine.calls.empty());
}

TEST(RegistrationCheck, NoKeyBuiltInByDefault) {
  // The test build sets no REGISTRATION_PUBLIC_KEY.
  EXPECT_THAT(std::get<std::string>(BuiltInRegistrationKey()),
              HasSubstr("REGISTRATION_PUBLIC_KEY"));
}

}  // namespace
}  // namespace mc
