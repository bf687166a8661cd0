#include "app/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/texts.h"
#include "branding.h"
#include "machinecode/decrypt.h"
#include "tests/support/fake_sources.h"
#include "text/codepage.h"

namespace mc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct CliRun {
  int exitCode;
  std::string out, err;
};

CliRun RunCli(std::vector<std::string> args, bool terminal = false, const std::string& input = "",
             const std::string& rightsShortfall = "") {
  testing::FakeSources sources;
  sources.rightsShortfall = rightsShortfall;
  sources.serial = "XY12345678AB";
  sources.model = "DISK 500GB";
  sources.adapter = testing::kAdapter;
  sources.processor = testing::kProcessor;
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunMachineCodeCli(args, in, out, err, terminal,
                                         {sources, [](bool) { return MachineIdExplanation{}; },
                                          [](bool, int) { return StabilityReport{}; }});
  return {exitCode, out.str(), err.str()};
}

std::string CodeFor(const std::string& identifier, const std::string& utf8Name) {
  return ScrambleAndEncode(identifier + "#*" + Utf8ToAnsi(utf8Name), MachineCodeKey);
}

TEST(CommandLine, ConfirmedWithANameItPrintsTheCodeAlone) {
  for (bool terminal : {false, true}) {
    const CliRun run = RunCli({"--yes", "--name", " 张三科技 "}, terminal);
    EXPECT_EQ(run.exitCode, kExitSuccess);
    EXPECT_EQ(run.out, CodeFor("12345678ABDISK ", "张三科技") + "\n");
    EXPECT_EQ(run.err, "");
  }
  const CliRun special = RunCli({"-y", "--special", "--name=abcde"});
  EXPECT_EQ(special.out, CodeFor("36A92187BAE3BEBB_0A1B2C3D4E5F", "abcde") + "\n");
}

TEST(CommandLine, MissingDriveRightsStopOnlyTheCodeThatRestsOnTheDrive) {
  const std::string shortfall = "no rights to /dev/sda";
  const CliRun primary = RunCli({"--yes", "--name", "abcde"}, false, "", shortfall);
  EXPECT_EQ(primary.exitCode, kExitRightsMissing);
  EXPECT_EQ(primary.out, "");
  EXPECT_THAT(primary.err, HasSubstr(shortfall));
  const CliRun special = RunCli({"--yes", "--special", "--name", "abcde"}, false, "", shortfall);
  EXPECT_EQ(special.exitCode, kExitSuccess);
  EXPECT_EQ(special.out, CodeFor("36A92187BAE3BEBB_0A1B2C3D4E5F", "abcde") + "\n");
}

TEST(CommandLine, RefusalsGoToStandardErrorWithTheirOwnExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"--name", "abcde"}, kExitDeclined, "--yes"},
      {{}, kExitDeclined, std::string(texts::kConfirmComputer)},
      {{"--yes", "--name", "  abcd "}, kExitNameTooShort, "用户名不能少于5个字符！\n"},
      {{"--yes", "--name", "张三"}, kExitNameTooShort, "用户名不能少于5个字符！\n"},
      {{"--yes", "--name", "한국어 이름"}, kExitNameNotEncodable, "“한”(U+D55C)"},
      {{"--yes"}, kExitUsage, "--name"},
      {{"--yes", "--name"}, kExitUsage, "--name"},
      {{"--frobnicate"}, kExitUsage, "--frobnicate"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << what;
  }
}

TEST(CommandLine, AsksAtTheTerminalAndAsksAgainAfterAShortName) {
  const CliRun run = RunCli({}, true, "y\nabc\n张三科技\n");
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_THAT(run.out, HasSubstr(std::string(texts::kConfirmComputer) + " [y/N] "));
  // Label1's prompt twice, once per name; the computer is confirmed once.
  const std::string prompt = "请输入您欲注册的名字(不少于5个字符,不要太长)：\n\n";
  const std::size_t first = run.out.find(prompt);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(run.out.find(prompt, first + 1), std::string::npos);
  EXPECT_EQ(run.out.find(" [y/N] ", run.out.find(" [y/N] ") + 1), std::string::npos);
  EXPECT_EQ(run.err, "用户名不能少于5个字符！\n");
  // Then the code and the result panel.
  EXPECT_THAT(run.out, HasSubstr("> " + CodeFor("12345678ABDISK ", "张三科技") + "\n"));
  EXPECT_THAT(run.out, HasSubstr("请复制下列内容发送到：" + std::string(ContactEmailAddress)));
  EXPECT_THAT(run.out, HasSubstr(texts::Label4Caption()));
  EXPECT_THAT(run.out, HasSubstr(texts::Label5Caption()));
  EXPECT_THAT(run.out, HasSubstr("成功！\n\u3000\u3000\u3000请确定"));
}

TEST(CommandLine, AtTheTerminalNoOrTheEndOfInputStops) {
  const CliRun no = RunCli({"--name", "abcde"}, true, "n\n");
  EXPECT_EQ(no.exitCode, kExitDeclined);
  EXPECT_THAT(no.out, Not(HasSubstr("请复制")));

  const CliRun ended = RunCli({"--yes"}, true, "abc\n");  // no second name comes
  EXPECT_EQ(ended.exitCode, kExitNameTooShort);
  EXPECT_THAT(ended.out, Not(HasSubstr("请复制")));
}

// As the explanation of a machine whose drive needs rights: the secondary
// is chosen with --special, and then the rights do not matter.
MachineIdExplanation CannedExplanation(bool special) {
  MachineIdExplanation e;
  e.sources = {{"S", "drive serial", "", "no rights: no rights to /dev/sda", {}, ""},
               {"U", "unit serial", "\xFF" "ABC", "", {}, ""},
               {"P", "processor", "000306A9", "", std::string("000306A8"), "EAX changed"}};
  e.primaryRule = "unit serial number (U)";
  e.primary = "ABCDEFGHIJ";
  e.secondary = "36A9_";
  e.secondaryChosen = special;
  e.primaryShortfall.rights = "no rights to /dev/sda";
  if (!special) e.shortfall = e.primaryShortfall;
  return e;
}

TEST(CommandLine, ExplainShowsTheSourcesAndTheChoiceAndMakesNoCode) {
  testing::FakeSources sources;
  std::istringstream in;
  std::ostringstream out, err;
  const MachineAccess machine{sources, CannedExplanation,
                              [](bool, int) -> StabilityReport { throw std::logic_error("not asked"); }};
  ASSERT_EQ(RunMachineCodeCli({"--explain"}, in, out, err, false, machine), kExitSuccess);
  EXPECT_THAT(out.str(), HasSubstr("empty: no rights: no rights to /dev/sda"));
  EXPECT_THAT(out.str(), HasSubstr("\"\\xFFABC\""));
  EXPECT_THAT(out.str(), HasSubstr("differs between two readings (EAX changed)"));
  EXPECT_THAT(out.str(), HasSubstr("identifier used: the primary"));
  EXPECT_THAT(out.str(), HasSubstr("rights missing"));
  EXPECT_TRUE(sources.calls.empty());

  std::ostringstream json;
  ASSERT_EQ(RunMachineCodeCli({"--json", "--special"}, in, json, err, false, machine), kExitSuccess);
  EXPECT_THAT(json.str(), HasSubstr("\"identifier_used\": \"secondary\""));
  EXPECT_THAT(json.str(), HasSubstr("\"identifier\": \"36A9_\""));
  EXPECT_THAT(json.str(), HasSubstr("\"second_reading\": \"000306A8\""));
  EXPECT_THAT(json.str(), HasSubstr("\"rights_missing\": \"no rights to /dev/sda\""));

  std::ostringstream special;
  ASSERT_EQ(RunMachineCodeCli({"--explain", "--special"}, in, special, err, false, machine),
            kExitSuccess);
  EXPECT_THAT(special.str(), Not(HasSubstr("no machine code is made")));
  EXPECT_THAT(special.str(), HasSubstr("which --special does not use: no rights to /dev/sda"));
}

TEST(CommandLine, HelpIsInChineseAndEnglishAndNamesTheExitCodes) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_THAT(run.out, HasSubstr("用法"));
  EXPECT_THAT(run.out, HasSubstr("Usage"));
  EXPECT_THAT(run.out, HasSubstr("4  用户名含有无法表示的字符"));
  EXPECT_THAT(RunCli({"--version"}).out, HasSubstr("machinecode "));
}

}  // namespace
}  // namespace mc
