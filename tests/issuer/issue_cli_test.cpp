// machinecode-issue as the vendor meets it: a key made in a folder of the
// test's own, machine codes as customers send them, and the registration
// codes it prints read back and their signatures checked.
#include "issuer/issue_cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/QRCodeWindow.h"
#include "app/cli/qr_picture_files.h"
#include "issuer/picture_codes.h"
#include "issuer/registration_code.h"
#include "issuer/signature.h"
#include "tests/support/expected_code.h"
#include "text/codepage.h"
#include "text/showable.h"
#include "text/hex.h"

namespace mc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr std::chrono::sys_days kToday =
    std::chrono::sys_days(std::chrono::year(2026) / std::chrono::March / 15);
constexpr std::uint16_t kTodayNumber = 20527;  // 2026-03-15, days since 1970-01-01
static_assert(kToday.time_since_epoch().count() == kTodayNumber);

struct IssueRun {
  int exitCode;
  std::string out, err;
};

IssueRun Issue(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunMachineCodeIssue(args, in, out, err, kToday);
  return {exitCode, out.str(), err.str()};
}

std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

using test_support::MachineCodeFor;

// Identifiers by the forms they fit.
const std::string kPrimaryOnly = "146663202884127";
const std::string kSecondaryOnly = "_";
const std::string kBothForms = "36A92187BAE3BEBB_0A1B2C3D4E5F";  // a unit serial, or P_A
const std::string kNoForm = "A VERY LONG UNIT SERIAL";
const std::string kName = "张三科技";
const std::string kCode = MachineCodeFor(kPrimaryOnly, kName);

// A folder of the test's own, with a key that keygen made in it.
class MachineCodeIssue : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "issue_cli_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    key_ = (dir_ / "vendor.key").string();
    const IssueRun made = Issue({"keygen", "--out", key_});
    ASSERT_EQ(made.exitCode, kIssueSuccess) << made.err;
    std::string error;
    const std::optional<PublicKey> key =
        ReadPublicKeyText(made.out.substr(0, made.out.size() - 1), error);
    ASSERT_TRUE(key) << error;
    publicKey_ = *key;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The registration code that `run` printed, read back, its signature
  // checked against the key for `name` (code page bytes).
  RegistrationCode ReadBack(const IssueRun& run, const std::string& ansiName) {
    EXPECT_EQ(run.exitCode, kIssueSuccess) << run.err;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    const RegistrationReading reading = ReadRegistrationText(run.out);
    EXPECT_TRUE(reading.code) << reading.error;
    if (!reading.code) return {};
    EXPECT_TRUE(VerifySignature(publicKey_, SignedMessage(reading.code->content, ansiName),
                                reading.code->signature));
    return *reading.code;
  }

  IssueRun Sign(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"sign", "--key", key_});
    return Issue(args, input);
  }

  fs::path dir_;
  std::string key_;
  PublicKey publicKey_{};
};

TEST_F(MachineCodeIssue, KeygenWritesAKeyItsOwnerAloneReadsAndPrintsItsPublicKey) {
  struct stat status {};
  ASSERT_EQ(::stat(key_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  const std::string pem = FileText(key_);
  EXPECT_THAT(pem, HasSubstr("-----BEGIN PRIVATE KEY-----"));
  // A second key: another public key, and nothing of the private key in
  // what is printed.
  const std::string other = (dir_ / "other.key").string();
  const IssueRun run = Issue({"keygen", "--out=" + other});
  ASSERT_EQ(run.exitCode, kIssueSuccess) << run.err;
  EXPECT_EQ(run.out.size(), 131u);
  EXPECT_NE(run.out.substr(0, 130), PublicKeyText(publicKey_));
  EXPECT_THAT(run.err, HasSubstr("REGISTRATION_PUBLIC_KEY"));
  EXPECT_THAT(run.err, HasSubstr("secret"));
  const std::string otherPem = FileText(other);
  const std::string body = otherPem.substr(otherPem.find('\n') + 1, 40);
  EXPECT_THAT(run.out + run.err, Not(HasSubstr(body)));
}

TEST_F(MachineCodeIssue, KeygenNeverReplacesNorFollowsWhatIsAtThePath) {
  const fs::path existing = dir_ / "existing", target = dir_ / "target", link = dir_ / "link",
                 folder = dir_ / "folder";
  std::ofstream(existing) << "kept";
  fs::create_symlink(target, link);
  fs::create_directory(folder);
  for (const fs::path& path : {existing, link, folder}) {
    const IssueRun run = Issue({"keygen", "--out", path.string()});
    EXPECT_EQ(run.exitCode, kIssueKeyNotMade) << path;
    EXPECT_THAT(run.err, HasSubstr(path.filename().string())) << path;
    EXPECT_TRUE(run.out.empty()) << path;
  }
  EXPECT_EQ(FileText(existing), "kept");
  EXPECT_FALSE(fs::exists(target)) << "the link was followed";
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(MachineCodeIssue, SignsTheMachineAndTheNameOfTheCode) {
  const RegistrationCode code = ReadBack(Sign({kCode}), Utf8ToAnsi(kName));
  EXPECT_EQ(code.content.identifier, kPrimaryOnly);
  EXPECT_FALSE(code.content.secondary);
  EXPECT_EQ(code.content.nameHash, NameHash(Utf8ToAnsi(kName)));
  EXPECT_EQ(code.content.issuedDay, kTodayNumber);
  EXPECT_FALSE(code.content.expiresDay);
  EXPECT_EQ(code.content.features, "");

  const RegistrationCode dated = ReadBack(
      Sign({"--expires", "2026-12-31", "--features", "pro; seats=5 ~", kCode}), Utf8ToAnsi(kName));
  EXPECT_EQ(dated.content.expiresDay, kTodayNumber + 291);
  EXPECT_EQ(dated.content.features, "pro; seats=5 ~");
  // The last day the dates hold, and today.
  EXPECT_EQ(ReadBack(Sign({"--expires=2149-06-06", kCode}), Utf8ToAnsi(kName)).content.expiresDay,
            65535);
  EXPECT_EQ(
      ReadBack(Sign({"--expires", "2026-03-15", kCode}), Utf8ToAnsi(kName)).content.expiresDay,
      kTodayNumber);
}

TEST_F(MachineCodeIssue, TheCodeIsReadAsItArrives) {
  const std::string half = kCode.substr(0, kCode.size() / 2), rest = kCode.substr(kCode.size() / 2);
  for (const std::string& input : {
           kCode + "\n",
           "  " + half + "\r\n" + rest + "\r\n",  // folded by a mail program
           "\xEF\xBB\xBF" + kCode + "\xE3\x80\x80",
       }) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
      EXPECT_EQ(ReadBack(Sign(args, input), Utf8ToAnsi(kName)).content.identifier, kPrimaryOnly)
          << input;
    }
  }
  EXPECT_EQ(ReadBack(Sign({half + "\n" + rest}), Utf8ToAnsi(kName)).content.identifier,
            kPrimaryOnly);
}

TEST_F(MachineCodeIssue, TheFormOfTheIdentifierSaysWhetherItIsTheSecondary) {
  struct Case {
    std::string identifier;
    std::vector<std::string> options;
    bool secondary;
  } cases[] = {
      {kPrimaryOnly, {}, false},          {kPrimaryOnly, {"--primary"}, false},
      {kSecondaryOnly, {}, true},         {kSecondaryOnly, {"--secondary"}, true},
      {kBothForms, {"--primary"}, false}, {kBothForms, {"--secondary"}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(MachineCodeFor(c.identifier, kName));
    const RegistrationCode code = ReadBack(Sign(args), Utf8ToAnsi(kName));
    EXPECT_EQ(code.content.identifier, c.identifier);
    EXPECT_EQ(code.content.secondary, c.secondary) << c.identifier;
  }
}

TEST_F(MachineCodeIssue, WhatCannotBeSignedAsAskedIsRefusedWithTheReason) {
  const std::string twoReadings = MachineCodeFor("WDC1234567", "#*Example Ltd");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
  } cases[] = {
      // The decoder's refusals, in its words.
      {{"notacode!"}, "", kIssueMalformed, "'!' at position 9"},
      {{MachineCodeFor(kPrimaryOnly, "abcd")}, "", kIssueDamaged, "no copy of the tool made"},
      {{MachineCodeFor("overlayblk", "张三科技").substr(0, 20)},
       "",
       kIssueDamaged,
       "half a character"},
      {{}, kCode + " " + kCode + "\n", kIssueMalformed, "more than one machine code"},
      {{},
       kCode + "\n" + MachineCodeFor(kBothForms, "Example Ltd") + "\n",
       kIssueMalformed,
       "exactly one"},
      {{}, "", kIssueMalformed, "no machine code given"},
      {{}, " \n\n", kIssueMalformed, "no machine code given"},
      {{kCode, kCode}, "", kIssueUsage, "exactly one"},
      // Several readings, and --name that picks none.
      {{twoReadings}, "", kIssueAmbiguous, "--name NAME says which"},
      {{"--name", "Other Ltd", twoReadings}, "", kIssueAmbiguous, "none of the code's readings"},
      {{"--name", "Other Ltd", kCode}, "", kIssueNotSignable, "not the code's name"},
      // The form.
      {{MachineCodeFor(kNoForm, kName)}, "", kIssueNotSignable, "fits no form"},
      {{MachineCodeFor(kBothForms, kName)}, "", kIssueNotSignable, "give --secondary"},
      {{"--primary", MachineCodeFor(kSecondaryOnly, kName)},
       "",
       kIssueNotSignable,
       "fits the secondary form alone"},
      {{"--secondary", kCode}, "", kIssueNotSignable, "fits no secondary form"},
      {{"--primary", "--secondary", kCode}, "", kIssueUsage, "exclude each other"},
      // The dates and the features.
      {{"--expires", "2026-03-14", kCode}, "", kIssueUsage, "is past: today is 2026-03-15"},
      {{"--expires", "2026-02-30", kCode}, "", kIssueUsage, "not a date"},
      {{"--expires", "2026-3-31", kCode}, "", kIssueUsage, "not a date"},
      {{"--expires", "2026-03-31 ", kCode}, "", kIssueUsage, "not a date"},
      {{"--expires", "+026-03-31", kCode}, "", kIssueUsage, "not a date"},
      {{"--expires", "2149-06-07", kCode}, "", kIssueUsage, "2149-06-06"},
      {{"--features", std::string(kMaxFeaturesLength + 1, 'x'), kCode},
       "",
       kIssueUsage,
       "--features"},
      {{"--features", "pro\nseats", kCode}, "", kIssueUsage, "0x0A"},
      {{"--features", "专业版", kCode}, "", kIssueUsage, "--features"},
      // The command line.
      {{"--expires"}, kCode, kIssueUsage, "needs a value"},
      {{"--frobnicate", kCode}, "", kIssueUsage, "unknown option"},
      {{"--qr-png", "/dev/stdout", kCode}, "", kIssueUsage, "not to standard output"},
      {{"--image", "x.png", kCode}, "", kIssueUsage, "no CODE besides"},
  };
  for (const Case& c : cases) {
    const IssueRun run = Sign(c.args, c.input);
    const std::string shown = c.args.empty() ? c.input : c.args.front();
    EXPECT_EQ(run.exitCode, c.exitCode) << shown << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  // The two readings, each signed where --name names it.
  for (const std::string name : {"#*Example Ltd", "Example Ltd"}) {
    const RegistrationCode code = ReadBack(Sign({"--name", name, twoReadings}), name);
    EXPECT_EQ(code.content.identifier, name == "Example Ltd" ? "WDC1234567#*" : "WDC1234567");
  }
}

TEST_F(MachineCodeIssue, AKeyFileThatIsNoPrivateKeyOfItsOwnerIsRefused) {
  const fs::path open = dir_ / "open.key", garbage = dir_ / "garbage.key", fifo = dir_ / "fifo",
                 link = dir_ / "link.key";
  fs::copy_file(key_, open);
  fs::permissions(open, fs::perms(0644));
  std::ofstream(garbage) << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  fs::permissions(garbage, fs::perms(0600));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(open, link);
  struct Case {
    std::string key, message;
  } cases[] = {
      {open.string(), "chmod 600"},      {link.string(), "chmod 600"},
      {garbage.string(), "garbage.key"}, {fifo.string(), "pipe"},
      {"/dev/zero", "device"},           {(dir_ / "missing.key").string(), "missing.key"},
      {dir_.string(), "folder"},
  };
  const std::string pemStart = FileText(key_).substr(28, 24);
  for (const Case& c : cases) {
    const IssueRun run = Issue({"sign", "--key", c.key, kCode});
    EXPECT_EQ(run.exitCode, kIssueKeyUnusable) << c.key << "\n" << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.key;
    EXPECT_THAT(run.err, Not(HasSubstr(pemStart))) << c.key;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(MachineCodeIssue, JsonSaysWhatWasSigned) {
  const std::string name = "Example\\Ltd";
  const IssueRun run = Sign({"--json", "--secondary", "--expires", "2027-01-01", "--features",
                             "pro", MachineCodeFor(kBothForms, name)});
  ASSERT_EQ(run.exitCode, kIssueSuccess) << run.err;
  const Json signed_ = Json::parse(run.out);
  EXPECT_EQ(signed_["identifier"], kBothForms);
  EXPECT_EQ(signed_["identifier_hex"],
            "33364139323138374241453342454242"
            "5f304131423243334434453546");
  EXPECT_EQ(signed_["secondary"], true);
  EXPECT_EQ(signed_["name"], "Example\\\\Ltd");  // as the decoder shows a backslash
  EXPECT_EQ(signed_["name_hex"], "4578616d706c655c4c7464");
  const auto hash = NameHash(name);
  EXPECT_EQ(signed_["name_hash_hex"],
            HexOfBytes(std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size())));
  EXPECT_EQ(signed_["issued"], "2026-03-15");
  EXPECT_EQ(signed_["expires"], "2027-01-01");
  EXPECT_EQ(signed_["features"], "pro");
  const RegistrationReading reading =
      ReadRegistrationText(signed_["registration"].get<std::string>());
  ASSERT_TRUE(reading.code) << reading.error;
  EXPECT_TRUE(VerifySignature(publicKey_, SignedMessage(reading.code->content, name),
                              reading.code->signature));
  EXPECT_TRUE(reading.code->content.secondary);

  const Json undated = Json::parse(Sign({"--json", kCode}).out);
  EXPECT_TRUE(undated["expires"].is_null());
  EXPECT_EQ(undated["name"], kName);
  EXPECT_EQ(undated["features"], "");
}

TEST_F(MachineCodeIssue, TheQrPicturesHoldTheRegistrationCode) {
  if (!CanReadPictures()) GTEST_SKIP() << "this build reads no pictures";
  const std::string png = (dir_ / "registration.png").string();
  const std::string svg = (dir_ / "registration.svg").string();
  const IssueRun run = Sign({"--qr-png", png, "--qr-svg", svg, kCode});
  ASSERT_EQ(run.exitCode, kIssueSuccess) << run.err;
  const PictureCodes read = ReadPictureCodes(png);
  ASSERT_EQ(read.error, "");
  EXPECT_THAT(read.texts, ::testing::ElementsAre(run.out.substr(0, run.out.size() - 1)));
  EXPECT_THAT(FileText(svg), HasSubstr("<svg"));
  // A picture that cannot be written: the code is printed, the run fails.
  const IssueRun failed = Sign({"--qr-png", (dir_ / "no" / "such.png").string(), kCode});
  EXPECT_EQ(failed.exitCode, kIssuePictureFailed);
  EXPECT_THAT(failed.err, HasSubstr("such.png"));
  EXPECT_TRUE(ReadRegistrationText(failed.out).code);
}

TEST_F(MachineCodeIssue, TheCodeIsReadFromAPictureOfTheQrWindow) {
  if (!CanReadPictures()) GTEST_SKIP() << "this build reads no pictures";
  const std::string picture = (dir_ / "window.png").string();
  ASSERT_EQ(WritePngPicture(MachineCodeModuleImage(kCode), picture, 4), "");
  EXPECT_EQ(ReadBack(Sign({"--image", picture}), Utf8ToAnsi(kName)).content.identifier,
            kPrimaryOnly);
  const std::string notPicture = (dir_ / "text.png").string();
  std::ofstream(notPicture) << kCode;
  const IssueRun run = Sign({"--image", notPicture});
  EXPECT_EQ(run.exitCode, kIssueMalformed);
  EXPECT_EQ(run.out, "");
}

TEST(MachineCodeIssueCommandLine, HelpVersionAndUsage) {
  const IssueRun help = Issue({"--help"});
  EXPECT_EQ(help.exitCode, kIssueSuccess);
  EXPECT_THAT(help.out, HasSubstr("Usage: machinecode-issue keygen"));
  EXPECT_THAT(help.out, HasSubstr("  or:  machinecode-issue sign"));
  EXPECT_THAT(Issue({"--version"}).out, HasSubstr("machinecode-issue "));
  EXPECT_EQ(Issue({}).exitCode, kIssueUsage);
  EXPECT_EQ(Issue({"verify"}).exitCode, kIssueUsage);
  EXPECT_EQ(Issue({"keygen"}).exitCode, kIssueUsage);
  EXPECT_EQ(Issue({"sign", kCode}).exitCode, kIssueUsage);
}

}  // namespace
}  // namespace mc
