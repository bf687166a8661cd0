/*
 * Runs the command-line program in process, on invented hardware, and compares its exit code,
 * standard output and standard error with what is expected. RunCli fills a FakeSources with fixed
 * readings and passes it to RunCliOn, which wraps strings as streams around RunMachineCodeCli;
 * tests that need other hardware, canned reports or colours build their own MachineAccess.
 * Expected codes come from MachineCodeFor with the identifier that belongs to the fixed readings,
 * so the two must change together. A rule that runs through the tests is that questions and
 * refusals stay off standard output. The last part signs registration codes with a key made during
 * the test.
 */
#include "app/cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/cli/terminal_toolkit.h"
#include "app/contacts.h"
#include "app/machine_code.h"
#include "app/texts.h"
#include "issuer/registration_code.h"
#include "issuer/registration_days.h"
#include "issuer/signature.h"
#include "machinecode/decrypt.h"
#include "tests/support/expected_code.h"
#include "tests/support/fake_sources.h"
#include "text/codepage.h"

namespace mc {
namespace {

using test_support::MachineCodeFor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The two streams are kept apart because many tests assert that a text is on one and absent from
// the other.
struct CliRun {
  int exitCode;
  std::string out, err;
};

// The terminal is just a flag here, so the prompts can be tested with a string as the typed input.
// The whole input is there from the start, and its end stands for the end of input at the
// keyboard.
CliRun RunCliOn(const MachineAccess& machine, const std::vector<std::string>& args,
                bool terminal = false, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunMachineCodeCli(args, in, out, err, terminal, machine);
  return {exitCode, out.str(), err.str()};
}

CliRun RunCli(std::vector<std::string> args, bool terminal = false, const std::string& input = "",
              const std::string& rightsShortfall = "") {
  test_support::FakeSources sources;
  sources.rightsShortfall = rightsShortfall;
  // The primary identifier the tests expect, "12345678ABDISK ", is this serial without its first
  // two characters, followed by the first five characters of the model. The space at its end
  // belongs to it.
  sources.serial = "XY12345678AB";
  sources.model = "DISK 500GB";
  sources.adapter = test_support::kAdapter;
  sources.processor = test_support::kProcessor;
  // The two report functions return empty reports; tests that look at an explanation or a
  // stability check supply their own.
  return RunCliOn({sources, [](bool) { return MachineIdExplanation{}; },
                   [](bool, int) { return StabilityReport{}; }},
                  args, terminal, input);
}

TEST(CommandLine, ConfirmedWithANameItPrintsTheCodeAlone) {
  // With the confirmation and the name both given as arguments there is nothing to ask, so
  // standard error stays empty even at a terminal. The blanks around the name are not part of it:
  // the expected code is made from the trimmed name.
  for (bool terminal : {false, true}) {
    const CliRun run = RunCli({"--yes", "--name", " 张三科技 "}, terminal);
    EXPECT_EQ(run.exitCode, kExitSuccess);
    EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", "张三科技") + "\n");
    EXPECT_EQ(run.err, "");
  }
  // Also covers the short -y and the --name=VALUE form. --special rests on another identifier, so
  // this code differs from the primary one in more than the name.
  const CliRun special = RunCli({"-y", "--special", "--name=abcde"});
  EXPECT_EQ(special.out, MachineCodeFor("36A92187BAE3BEBB_0A1B2C3D4E5F", "abcde") + "\n");
}

TEST(CommandLine, MissingDriveRightsStopOnlyTheCodeThatRestsOnTheDrive) {
  const std::string shortfall = "no rights to /dev/sda";
  // The shortfall is the same in both runs. It stops the primary code before anything reaches
  // standard output, while --special goes through because its identifier needs nothing from the
  // drive.
  const CliRun primary = RunCli({"--yes", "--name", "abcde"}, false, "", shortfall);
  EXPECT_EQ(primary.exitCode, kExitRightsMissing);
  EXPECT_EQ(primary.out, "");
  EXPECT_THAT(primary.err, HasSubstr(shortfall));
  const CliRun special = RunCli({"--yes", "--special", "--name", "abcde"}, false, "", shortfall);
  EXPECT_EQ(special.exitCode, kExitSuccess);
  EXPECT_EQ(special.out, MachineCodeFor("36A92187BAE3BEBB_0A1B2C3D4E5F", "abcde") + "\n");
}

TEST(CommandLine, NameFromStandardInputTakesItsFirstLineWhateverItsLength) {
  // 1 << 20 is 1048576 bytes, the figure that the message about the name limit gives, so this name
  // is as long as a name may be.
  const std::string longName(1 << 20, 'x');
  struct Case {
    // The inputs cover blanks around the name, a CR before the line feed, a second line that is
    // left out, and a last line without a line end.
    std::string input, name;
  } cases[] = {
      {" 张三科技 \n", "张三科技"},
      {"abcde\r\nsecond line\n", "abcde"},
      {"abcdef", "abcdef"},
      {longName + "\n", longName},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli({"--yes", "--name", "-"}, false, c.input);
    EXPECT_EQ(run.exitCode, kExitSuccess) << c.name.size();
    EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", c.name) + "\n") << c.name.size();
  }
  // No input at all is a usage error and not a name that is too short, so a script with an empty
  // pipe gets a message about the pipe.
  const CliRun empty = RunCli({"--yes", "--name", "-"}, false, "");
  EXPECT_EQ(empty.exitCode, kExitUsage);
  EXPECT_THAT(empty.err, HasSubstr("standard input holds no name"));
}

// The name limit holds on --name - as everywhere; a line past what any name
// within it can take is not read to its end, whatever it holds.
TEST(CommandLine, NameFromStandardInputHasTheNameLimit) {
  // Two limits are at work. A name one byte over kMaximumNameBytes is still read whole and refused
  // as a name; a line longer than kNameLineLimit is refused as a line, with a message that gives
  // that second limit.
  constexpr std::size_t kLimit = kMaximumNameBytes;
  struct Case {
    const char* what;
    std::string input;
    int exitCode;
    std::string message;
  } cases[] = {
      {"at the limit", std::string(kLimit, 'a') + "\n", kExitSuccess, ""},
      {"one over", std::string(kLimit + 1, 'a') + "\n", kExitNameTooLong, "最多 1048576 个字节"},
      {"a line without end past the line limit", std::string(kNameLineLimit + 1, 'a'),
       kExitNameTooLong, "longer than " + std::to_string(kNameLineLimit) + " bytes"},
      {"NUL bytes past the line limit", std::string(kNameLineLimit + 10, '\0'), kExitNameTooLong,
       "longer than"},
      {"NUL bytes within it", std::string(1000, '\0') + "abcde" + std::string(1000, '\0'),
       kExitSuccess, ""},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli({"--yes", "--name", "-"}, false, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    // An empty message matches any text, so for the rows that succeed this line checks nothing and
    // the exit code decides.
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what;
    if (c.exitCode != kExitSuccess) {
      // A refusal must leave standard output empty, or a script would take a partial result for a
      // code.
      EXPECT_EQ(run.out, "") << c.what;
    }
  }
}

TEST(CommandLine, PicturesThatCannotBeWrittenHaveTheirOwnExitCodeAndLeaveNoFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "machinecode-pictures-test";
  // The folder has a fixed name, so what an interrupted run left behind is cleared first;
  // otherwise old files could decide the checks below.
  fs::remove_all(dir);
  fs::create_directory(dir);
  for (const char* option : {"--qr-png", "--qr-svg"}) {
    // Folders in the way of the file and of its part: nothing can be written.
    const std::string blocked = (dir / "blocked").string();
    // Both names are taken by folders: the final one and the .part name that the picture is
    // written under first.
    fs::create_directory(blocked);
    fs::create_directory(blocked + ".part");
    const CliRun run = RunCli({"--yes", "--name", "abcde", option, blocked});
    EXPECT_EQ(run.exitCode, kExitPictureNotWritten) << option;
    // The code is printed although the picture fails. The exit code alone tells a script that
    // something is missing.
    EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", "abcde") + "\n") << option;
    EXPECT_THAT(run.err, HasSubstr(blocked)) << option;
    // fs::remove deletes a folder only if it is empty, which both are here; the next case, with a
    // folder inside, needs remove_all.
    fs::remove(blocked + ".part");
    fs::remove(blocked);

    // Where the rename fails, the written part goes again.
    fs::create_directory(blocked);
    // This time the .part name is free and just the target is occupied, by a folder with something
    // in it. A part left behind would therefore be the program's own, and the check below would
    // find it.
    fs::create_directory(fs::path(blocked) / "inside");
    EXPECT_EQ(RunCli({"--yes", "--name", "abcde", option, blocked}).exitCode,
              kExitPictureNotWritten)
        << option;
    EXPECT_FALSE(fs::exists(blocked + ".part")) << option;
    fs::remove_all(blocked);

    // The counterpart to the failures: the same options with a free path succeed, so the refusals
    // above come from the folders in the way.
    const std::string picture = (dir / "picture").string();
    const CliRun written = RunCli({"--yes", "--name", "abcde", option, picture});
    EXPECT_EQ(written.exitCode, kExitSuccess) << option;
    EXPECT_TRUE(fs::is_regular_file(picture)) << option;
    EXPECT_FALSE(fs::exists(picture + ".part")) << option;
    fs::remove(picture);
  }
  fs::remove_all(dir);
}

TEST(CommandLine, PictureOptionsThatCannotBeMetAreUsageErrorsAndMakeNoCode) {
  // The rows are an empty path for either option, one path for both pictures, where the second
  // would overwrite the first, and "-" as the target.
  const std::vector<std::vector<std::string>> usages = {
      {"--qr-png", ""},
      {"--qr-svg", ""},
      {"--qr-png", "same", "--qr-svg", "same"},
      {"--qr-svg", "-"},
  };
  for (const std::vector<std::string>& pictures : usages) {
    // The rest of the command line is complete, so the picture options are the sole reason for the
    // refusal. The empty standard output shows that they are checked before a code is printed.
    std::vector<std::string> args = {"--yes", "--name", "abcde"};
    args.insert(args.end(), pictures.begin(), pictures.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.exitCode, kExitUsage) << ::testing::PrintToString(pictures);
    EXPECT_EQ(run.out, "") << ::testing::PrintToString(pictures);
    EXPECT_THAT(run.err, HasSubstr("--qr-")) << ::testing::PrintToString(pictures);
  }
}

TEST(CommandLine, APictureThatFailsDoesNotStopTheOtherAndBothAreReported) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "machinecode-two-pictures-test";
  fs::remove_all(dir);
  // create_directories makes the parent as well, and folder.png becomes a folder, which blocks the
  // PNG alone.
  fs::create_directories(dir / "folder.png");
  const std::string png = (dir / "folder.png").string(), svg = (dir / "code.svg").string();
  const CliRun run = RunCli({"--yes", "--name", "abcde", "--qr-png", png, "--qr-svg", svg});
  // One failure is enough for the error exit code, even though the SVG is written and reported as
  // such. Both outcomes have to be looked up on standard error.
  EXPECT_EQ(run.exitCode, kExitPictureNotWritten);
  EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", "abcde") + "\n");
  EXPECT_THAT(run.err, HasSubstr("QR picture not written: " + png + ": is a folder"));
  EXPECT_THAT(run.err, HasSubstr("QR picture written: " + svg));
  EXPECT_TRUE(fs::is_regular_file(svg));
  fs::remove_all(dir);
}

TEST(CommandLine, AProcessor0OutOfReachStopsTheCodeThatRestsOnP) {
  test_support::FakeSources sources;
  sources.serial = "XY12345678AB";
  sources.model = "DISK 500GB";
  sources.adapter = test_support::kAdapter;
  // No processor reading is set, just the reason why there is none.
  sources.processorShortfall = "it may run on processors 1 only";
  // Neither run asks for an explanation or a stability check, so both functions can be null.
  const MachineAccess machine{sources, nullptr, nullptr};
  const CliRun special = RunCliOn(machine, {"-y", "-s", "-n", "abcde"});
  EXPECT_EQ(special.exitCode, kExitProcessorOutOfReach);
  EXPECT_EQ(special.out, "");
  EXPECT_THAT(special.err, HasSubstr("it may run on processors 1 only"));
  // The same machine without -s succeeds: the primary identifier comes from the drive, and the
  // processor shortfall doesn't touch it.
  EXPECT_EQ(RunCliOn(machine, {"-y", "-n", "abcde"}).exitCode, kExitSuccess);
}

// The stability check's readings as a machine whose EBX moves gives them.
StabilityReport CannedStability(bool special, int readings, std::vector<std::string>* asked) {
  // Records the call as "special:readings", so "1:5" is a check with --special and 5 readings. The
  // test compares this list to see what the command line passed on.
  asked->push_back(std::to_string(special) + ":" + std::to_string(readings));
  StabilityReport r;
  r.readings = readings;
  r.processors = ProcessorSet::FromList("0-1").value();
  r.sources = {{"U", "unit serial", {{"overlayblk", readings}}, "", "", {"primary"}},
               {"P",
                "processor",
                {{"000306A9", readings - 1}, {"010306A9", 1}},
                "",
                "EBX changed",
                {"secondary"}}};
  r.primary = {"primary", {{"overlayblk", readings}}, {}};
  // The counts of a source or identifier add up to the number of readings: with 5, the usual value
  // comes 4 times and the moved one once.
  r.secondary = {"secondary", {{"36A9_", readings - 1}, {"136A9_", 1}}, {"P"}};
  // P moves in every report, but just the secondary identifier contains it. The verdict therefore
  // follows the identifier in use: stable without --special, unstable with it.
  r.used = special ? r.secondary : r.primary;
  r.stable = !special;
  r.verdict = special ? "unstable: P moved" : "stable: the primary identifier";
  return r;
}

TEST(CommandLine, CheckStabilityReportsEachSourceAndEndsWithTheVerdictAndItsExitCode) {
  test_support::FakeSources sources;
  std::vector<std::string> asked;
  const MachineAccess machine{sources, nullptr, [&asked](bool special, int readings) {
                                return CannedStability(special, readings, &asked);
                              }};
  const auto run = [&](const std::vector<std::string>& args) { return RunCliOn(machine, args); };
  // Without a number the check takes 20 readings, as the text expected below and the "0:20" in the
  // list show.
  const CliRun stable = run({"--check-stability"});
  EXPECT_EQ(stable.exitCode, kExitSuccess);
  EXPECT_THAT(
      stable.out,
      HasSubstr(
          "20 readings, the first where the program runs, the others on processors 0-1 in turn"));
  // The moving source is reported even though the verdict is stable, so the user learns of it
  // before choosing --special.
  EXPECT_THAT(stable.out, HasSubstr("MOVES (EBX changed): 2 values in 20 readings"));
  EXPECT_THAT(stable.out, HasSubstr("touches the secondary identifier"));
  EXPECT_THAT(stable.out, HasSubstr("   * secondary: 2 values"));
  EXPECT_THAT(stable.out, HasSubstr("     primary: stable: \"overlayblk\""));
  EXPECT_THAT(stable.out, ::testing::EndsWith("verdict: stable: the primary identifier\n"));

  // With 5 readings the canned report holds 4 and 1, the counts that the JSON must repeat. An
  // unstable identifier also has its own exit code, so that a script need not parse the verdict.
  const CliRun unstable = run({"--special", "--check-stability", "5", "--json"});
  EXPECT_EQ(unstable.exitCode, kExitUnstable);
  EXPECT_THAT(unstable.out, HasSubstr("\"identifier_used\": \"secondary\""));
  EXPECT_THAT(unstable.out, HasSubstr("\"values\": [{\"value\": \"000306A9\", \"readings\": 4}, "
                                      "{\"value\": \"010306A9\", \"readings\": 1}]"));
  EXPECT_THAT(unstable.out, HasSubstr("\"stable\": false,\n  \"verdict\": \"unstable: P moved\""));
  // The number can follow an equals sign as well as stand as the next argument, as in the run
  // before.
  EXPECT_EQ(run({"--check-stability=7"}).exitCode, kExitSuccess);
  EXPECT_THAT(asked, ElementsAre("0:20", "1:5", "0:7"));

  // The rows hold counts that are too small, too large, negative, empty or no number, then options
  // that don't go together: the check with --explain or with a name, and --json with a run that
  // makes a code.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--check-stability=1"},
                                             {"--check-stability=x"},
                                             {"--check-stability="},
                                             {"--check-stability", "10001"},
                                             {"--check-stability=-3"},
                                             {"--check-stability", "--explain"},
                                             {"--check-stability", "--name", "abcde"},
                                             {"--json", "--yes"}}) {
    EXPECT_EQ(run(args).exitCode, kExitUsage) << ::testing::PrintToString(args);
  }
  // Still the three calls from above: the refusals come before a single reading is taken.
  EXPECT_EQ(asked.size(), 3u);
}

TEST(CommandLine, RefusalsGoToStandardErrorWithTheirOwnExitCodes) {
  struct Case {
    // The shortest name is measured neither in characters nor in UTF-8 bytes. "张三" has 6 bytes in
    // UTF-8 and is refused, while "张三科技", 4 characters, is accepted in other tests. At two bytes
    // for a Chinese character, as in GBK, they count 4 and 8 against the minimum of 5.
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"--name", "abcde"}, kExitDeclined, "--yes"},
      {{}, kExitDeclined, std::string(texts::kConfirmComputer)},
      {{"--yes", "--name", "  abcd "}, kExitNameTooShort, "用户名不能少于5个字符！\n"},
      {{"--yes", "--name", "张三"}, kExitNameTooShort, "用户名不能少于5个字符！\n"},
      {{"--yes", "--name", "한국어 이름"}, kExitNameNotEncodable, "“한”(U+D55C)"},
      {{"--yes", "--name", "张三科技\U000E0020有限"}, kExitNameNotEncodable, "(U+E0020)"},
      {{"--yes", "--name", "ab\ncdef"}, kExitNameHasControlCharacter, "第3个字符是 U+000A"},
      {{"--yes"}, kExitUsage, "--name"},
      {{"--yes", "--name"}, kExitUsage, "--name"},
      {{"--frobnicate"}, kExitUsage, "--frobnicate"},
  };
  // No terminal is involved, so a missing --yes counts as declined and a missing name as a usage
  // error, instead of a question that nobody would answer. The line feed inside "ab\ncdef" is
  // reported by its place, the third character; trimming works on the ends and doesn't reach it.
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << what;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << what;
  }
}

// The tests find and count the prompts by searching standard error for this text, so it must match
// byte for byte, including both line ends.
const std::string kNamePrompt = "请输入您欲注册的名字(不少于5个字符,不要太长)：\n\n";

// Standard output holds the code alone, so that `machinecode > code.txt`
// shows its questions and leaves the code in the file.
TEST(CommandLine, AsksAtTheTerminalOnStandardErrorAndAsksAgainAfterAShortName) {
  // The three lines answer in turn: y confirms the computer, abc is refused as too short, and the
  // third line is the name that the code is made from.
  const CliRun run = RunCli({}, true, "y\nabc\n张三科技\n");
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", "张三科技") + "\n");
  EXPECT_THAT(run.err, HasSubstr(std::string(texts::kConfirmComputer) + " [y/N] "));
  // Label1's prompt twice, once per name; the computer is confirmed once.
  const std::size_t first = run.err.find(kNamePrompt);
  // An assertion that ends the test, because the substr below needs both positions to be real
  // ones.
  ASSERT_NE(first, std::string::npos);
  const std::size_t second = run.err.find(kNamePrompt, first + 1);
  ASSERT_NE(second, std::string::npos);
  // The inner search finds the first question and the outer one starts a character later, so npos
  // means that there was no second question.
  EXPECT_EQ(run.err.find(" [y/N] ", run.err.find(" [y/N] ") + 1), std::string::npos);
  // The stretch between the two prompts must end in the refusal, which shows that the user reads
  // the reason before being asked again.
  EXPECT_THAT(run.err.substr(first, second - first),
              ::testing::EndsWith("\n> 用户名不能少于5个字符！\n"));
  // Then the result panel.
  EXPECT_THAT(run.err, HasSubstr("请复制下列内容发送到：" + std::string(ContactEmailAddress)));
  EXPECT_THAT(run.err, HasSubstr(texts::Label4Caption()));
  EXPECT_THAT(run.err, HasSubstr(texts::Label5Caption()));
  EXPECT_THAT(run.err, HasSubstr("成功！\n\u3000\u3000\u3000请确定"));
}

TEST(CommandLine, AtTheTerminalNoStopsAndTheEndOfInputHasItsOwnExitCode) {
  // The end of input is kept apart from an answer of No: a bare line end is taken as No, while
  // Ctrl+D gets its own exit code and this message.
  const std::string ended = "standard input ended before the question was answered (Ctrl+D)";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string message;
    // Zero unless a row says otherwise; just the row that types abc first expects one refusal.
    std::size_t shortRefusals = 0;  // names typed before the end
  } cases[] = {
      {"no", {"--name", "abcde"}, "n\n", kExitDeclined, "taken as No"},
      {"an empty answer", {"--name", "abcde"}, "\n", kExitDeclined, "taken as No"},
      {"ended at the confirmation", {"--name", "abcde"}, "", kExitInputEnded, ended},
      {"ended at the confirmation, name to come", {}, "", kExitInputEnded, ended},
      {"ended at the name", {}, "y\n", kExitInputEnded, ended},
      {"ended at the name, confirmed", {"--yes"}, "", kExitInputEnded, ended},
      {"ended at the second name", {"--yes"}, "abc\n", kExitInputEnded, ended, 1},
      {"ended at the name of --name -", {"--name", "-"}, "yes\n", kExitInputEnded, ended},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, true, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.what;
    EXPECT_THAT(run.err, Not(HasSubstr("请复制"))) << c.what;
    // The name the dialog got at the end is not refused as short: the
    // user typed none.
    std::size_t refusals = 0;
    // Counts the refusals by searching on from one byte after the last hit. Checking for the text
    // alone wouldn't do, since one row expects it exactly once.
    for (std::size_t at = run.err.find(texts::kNameTooShort); at != std::string::npos;
         at = run.err.find(texts::kNameTooShort, at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, c.shortRefusals) << c.what;
  }
}

TEST(CommandLine, TheConfirmationTakesYesInItsUsualFormsAndSaysWhatElseMeansNo) {
  struct Case {
    // Blanks around the answer don't count, the ideographic space U+3000 and a CR included, and
    // the full-width letters stand for the plain ones. The match is on the whole answer: "ye",
    // "yess" and "是的" mean No, and so does a byte that is not valid UTF-8.
    std::string answer;
    bool yes;
  } cases[] = {
      {"y", true},     {"Y", true},   {"  y  ", true},  {"\ty\r", true},  {"yes", true},
      {"YES", true},   {"Yes", true}, {" yEs ", true},  {"是", true},     {"\u3000是\u3000", true},
      {"ｙ", true},    {"Ｙ", true},  {"ｙｅｓ", true}, {"ＹＥＳ", true}, {"n", false},
      {"no", false},   {"", false},   {"yess", false},  {"y y", false},   {"是的", false},
      {"\xFF", false}, {"ye", false},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli({"--name", "abcde"}, true, c.answer + "\n");
    EXPECT_EQ(run.exitCode, c.yes ? kExitSuccess : kExitDeclined) << c.answer;
    EXPECT_EQ(run.out, c.yes ? MachineCodeFor("12345678ABDISK ", "abcde") + "\n" : "") << c.answer;
    // The note must appear for every answer that means No and for none that means yes, so that a
    // mistyped yes doesn't end the run without a reason.
    EXPECT_EQ(run.err.find("taken as No") != std::string::npos, !c.yes) << c.answer;
  }
}

// --name - at a terminal is the prompt, after the confirmation, rather
// than a line read before any question.
TEST(CommandLine, NameFromATerminalIsAskedForAfterTheConfirmation) {
  const CliRun run = RunCli({"--name", "-"}, true, "y\n张三科技\n");
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", "张三科技") + "\n");
  const std::size_t confirmation = run.err.find(" [y/N] ");
  ASSERT_NE(confirmation, std::string::npos);
  EXPECT_GT(run.err.find(kNamePrompt), confirmation);

  // --yes drops the question about the computer but not the prompt for the name. Away from a
  // terminal the same arguments read the name without a prompt.
  const CliRun confirmed = RunCli({"--yes", "--name", "-"}, true, "张三科技\n");
  EXPECT_EQ(confirmed.exitCode, kExitSuccess);
  EXPECT_EQ(confirmed.out, MachineCodeFor("12345678ABDISK ", "张三科技") + "\n");
  EXPECT_THAT(confirmed.err, HasSubstr(kNamePrompt));
}

// A terminal keeps 4095 bytes of a line and drops the rest: a line that
// long may be a longer name cut, and is refused, pointing to --name -.
TEST(CommandLine, ANameAsLongAsTheTerminalsLineIsRefusedAndAskedAgain) {
  // 4094 characters and the line feed make 4095 bytes, which still fit. A line of 4095 characters
  // can't be told from one that was cut, so it is refused even if it happens to be whole.
  struct Case {
    std::size_t length;
    bool taken;
  } cases[] = {{4094, true}, {4095, false}, {6000, false}};
  for (const Case& c : cases) {
    const std::string name(c.length, 'x');
    // The string stream cuts nothing, so the program sees the full length and judges by that
    // alone. If the first name is taken, the second line goes unread; if not, it supplies the
    // name, which is why all three runs succeed.
    const CliRun run = RunCli({"--yes"}, true, name + "\n张三科技\n");
    EXPECT_EQ(run.exitCode, kExitSuccess) << c.length;
    EXPECT_EQ(run.out, MachineCodeFor("12345678ABDISK ", c.taken ? name : "张三科技") + "\n")
        << c.length;
    EXPECT_EQ(run.err.find("machinecode --name - < FILE") != std::string::npos, !c.taken)
        << c.length;
  }
}

TEST(CommandLine, QrPictureGoesToStandardErrorWithColoursOnlyWhenAsked) {
  for (bool colours : {false, true}) {
    // Set up by hand instead of through RunCli, which has no parameter for the display options.
    test_support::FakeSources sources;
    sources.serial = "XY12345678AB";
    sources.model = "DISK 500GB";
    sources.adapter = test_support::kAdapter;
    sources.processor = test_support::kProcessor;
    const MachineAccess machine{sources, nullptr, nullptr};
    std::istringstream in;
    std::ostringstream out, err;
    ASSERT_EQ(RunMachineCodeCli({"--yes", "--name", "abcde", "--qr"}, in, out, err, false, machine,
                                {.colours = colours}),
              kExitSuccess);
    EXPECT_EQ(out.str(), MachineCodeFor("12345678ABDISK ", "abcde") + "\n");
    EXPECT_THAT(err.str(), HasSubstr("█"));
    // '\x1b' starts a terminal's colour sequences. The comparison works both ways: the sequences
    // must be there with colours and absent without, while the blocks are drawn in either case.
    EXPECT_EQ(err.str().find('\x1b') != std::string::npos, colours);
  }
}

// As the explanation of a machine whose drive needs rights: the secondary
// is chosen with --special, and then the rights do not matter.
MachineIdExplanation CannedExplanation(bool special) {
  MachineIdExplanation e;
  // The value of U starts with a byte that is not valid UTF-8, to test how it is displayed. Its
  // literal is split after \xFF because A, B and C are hex digits and would otherwise join the
  // escape. P carries a second reading that differs from the first, 000306A8 against 000306A9.
  e.sources = {{"S", "drive serial", "", "no rights: no rights to /dev/sda", {}, ""},
               {"U",
                "unit serial",
                "\xFF"
                "ABC",
                "",
                {},
                ""},
               {"P", "processor", "000306A9", "", std::string("000306A8"), "EAX changed"}};
  e.primaryRule = "unit serial number (U)";
  e.primary = "ABCDEFGHIJ";
  e.secondary = "36A9_";
  e.secondaryChosen = special;
  // The primary's shortfall is set in either case, while shortfall itself is filled just when the
  // primary is the one in use. The program can thus report the missing rights without treating
  // them as an obstacle to --special.
  e.primaryShortfall.rights = "no rights to /dev/sda";
  if (!special) e.shortfall = e.primaryShortfall;
  return e;
}

TEST(CommandLine, ExplainShowsTheSourcesAndTheChoiceAndMakesNoCode) {
  test_support::FakeSources sources;
  std::istringstream in;
  std::ostringstream out, err;
  // The stability function throws, so an explanation that called it would not pass unnoticed.
  const MachineAccess machine{sources, CannedExplanation, [](bool, int) -> StabilityReport {
                                throw std::logic_error("not asked");
                              }};
  ASSERT_EQ(RunMachineCodeCli({"--explain"}, in, out, err, false, machine), kExitSuccess);
  EXPECT_THAT(out.str(), HasSubstr("empty: no rights: no rights to /dev/sda"));
  // The invalid byte appears as a readable escape, and the letters after it stay as they are.
  EXPECT_THAT(out.str(), HasSubstr("\"\\xFFABC\""));
  EXPECT_THAT(out.str(), HasSubstr("differs between two readings (EAX changed)"));
  EXPECT_THAT(out.str(), HasSubstr("identifier used: the primary"));
  EXPECT_THAT(out.str(), HasSubstr("rights missing"));
  // The explanation comes from its own function; the fake hardware must not have been read
  // besides.
  EXPECT_TRUE(sources.calls.empty());

  std::ostringstream json;
  // --json without --explain is enough to get the explanation, though the test above has it
  // refused together with --yes.
  ASSERT_EQ(RunMachineCodeCli({"--json", "--special"}, in, json, err, false, machine),
            kExitSuccess);
  EXPECT_THAT(json.str(), HasSubstr("\"identifier_used\": \"secondary\""));
  EXPECT_THAT(json.str(), HasSubstr("\"identifier\": \"36A9_\""));
  EXPECT_THAT(json.str(), HasSubstr("\"second_reading\": \"000306A8\""));
  EXPECT_THAT(json.str(), HasSubstr("\"rights_missing\": \"no rights to /dev/sda\""));

  std::ostringstream special;
  ASSERT_EQ(RunMachineCodeCli({"--explain", "--special"}, in, special, err, false, machine),
            kExitSuccess);
  // With --special the missing rights are still mentioned, as belonging to an identifier that is
  // not used, but there must be no statement that they prevent the code.
  EXPECT_THAT(special.str(), Not(HasSubstr("no machine code is made")));
  EXPECT_THAT(special.str(), HasSubstr("which --special does not use: no rights to /dev/sda"));
}

TEST(CommandLine, HelpIsInChineseAndEnglishAndNamesTheExitCodes) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.exitCode, kExitSuccess);
  EXPECT_THAT(run.out, HasSubstr("用法"));
  EXPECT_THAT(run.out, HasSubstr("Usage"));
  // The numbers are written out here and not taken from the constants, because users and scripts
  // rely on them: renumbering an exit code has to show up as a failing test.
  EXPECT_THAT(run.out, HasSubstr("4  用户名含有无法表示的字符"));
  EXPECT_THAT(run.out, HasSubstr("7  本程序不能在处理器 0 上运行"));
  EXPECT_THAT(run.out, HasSubstr("--check-stability [N]"));
  EXPECT_THAT(RunCli({"--version"}).out, HasSubstr("machinecode "));
}

}  // namespace
}  // namespace mc

namespace mc {
namespace {

// A registration code that the key signed for `name` and `identifier`.
std::string RegistrationFor(const SigningKey& key, const std::string& identifier,
                            const std::string& name, std::optional<std::uint16_t> expires = {}) {
  RegistrationContent content;
  content.identifier = identifier;
  // The name enters twice: as a hash in the content, and in full in the message that is signed
  // below. A code for one name therefore doesn't verify with another.
  content.nameHash = NameHash(name);
  content.issuedDay = *TodayUtc();
  content.expiresDay = expires;
  content.features = "pro";
  std::string error;
  const std::optional<Signature> signature = key.Sign(SignedMessage(content, name), error);
  // EXPECT and not ASSERT, since ASSERT can stand just in a function that returns void. If signing
  // fails, the empty signature below avoids reading an empty optional, and the test is already
  // marked as failed.
  EXPECT_TRUE(signature) << error;
  return RegistrationText({content, signature.value_or(Signature{})});
}

TEST(CommandLine, CheckRegistrationSaysWhetherTheCodeFitsInWordsAndExitCodes) {
  std::string error;
  // A fresh key pair for the run, so no private key is stored with the tests; the program is given
  // the public half through --public-key.
  const std::optional<SigningKey> key = SigningKey::Generate(error);
  ASSERT_TRUE(key) << error;
  const std::string publicKey = PublicKeyText(key->Public());
  // Made for the identifier that RunCli's readings give, the space at its end included. Without an
  // expiry day the code is valid without limit.
  const std::string fits = RegistrationFor(*key, "12345678ABDISK ", "abcde");
  struct Case {
    const char* what;
    // The rejected codes differ from the good one in a single respect where possible: the other
    // machine's identifier is also 15 characters long, and the expired code ended yesterday. The
    // rows with --special and with two dashes give no public key and still expect a usage error,
    // so such conflicts are found before the missing key is. The last row sends 100000 bytes, past
    // the 65536 that the message names.
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    const char* says;  // on standard error
  } cases[] = {
      {"fits",
       {"--check-registration", fits, "--name", " abcde ", "--public-key", publicKey},
       "",
       kExitSuccess,
       "fits this name"},
      {"from standard input, wrapped",
       {"--check-registration", "-", "--name", "abcde", "--public-key", publicKey},
       fits.substr(0, 40) + "\n" + fits.substr(40) + "\n",
       kExitSuccess,
       "fits this name"},
      {"another name",
       {"--check-registration", fits, "--name", "abcdef", "--public-key", publicKey},
       "",
       kExitRegistrationOtherName,
       "another name"},
      {"another machine",
       {"--check-registration", RegistrationFor(*key, "ABCDEFGHIJKLMNO", "abcde"), "--name",
        "abcde", "--public-key", publicKey},
       "",
       kExitRegistrationOtherMachine,
       "注册码是为另一台电脑签发的"},
      {"expired",
       {"--check-registration", RegistrationFor(*key, "12345678ABDISK ", "abcde", *TodayUtc() - 1),
        "--name", "abcde", "--public-key", publicKey},
       "",
       kExitRegistrationExpired,
       "valid through"},
      {"a machine code",
       {"--check-registration", MachineCodeFor("12345678ABDISK ", "abcde"), "--name", "abcde",
        "--public-key", publicKey},
       "",
       kExitRegistrationMalformed,
       "REG-"},
      {"a name the tool refuses",
       {"--check-registration", fits, "--name", "abc", "--public-key", publicKey},
       "",
       kExitNameTooShort,
       ""},
      {"no key built in",
       {"--check-registration", fits, "--name", "abcde"},
       "",
       kExitRegistrationUnavailable,
       "REGISTRATION_PUBLIC_KEY"},
      {"a key that is no key",
       {"--check-registration", fits, "--name", "abcde", "--public-key", "04abcd"},
       "",
       kExitUsage,
       "--public-key"},
      {"no name",
       {"--check-registration", fits, "--public-key", publicKey},
       "",
       kExitUsage,
       "--name"},
      {"with --special",
       {"--check-registration", fits, "--name", "abcde", "--special"},
       "",
       kExitUsage,
       "--special"},
      {"both from standard input",
       {"--check-registration", "-", "--name", "-"},
       "",
       kExitUsage,
       "standard input"},
      {"a key without a check",
       {"--yes", "--name", "abcde", "--public-key", publicKey},
       "",
       kExitUsage,
       "--public-key"},
      {"endless standard input",
       {"--check-registration", "-", "--name", "abcde", "--public-key", publicKey},
       std::string(100000, 'A'),
       kExitRegistrationMalformed,
       "65536"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, false, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
    // The row for the short name has an empty text here, which matches anything, so its exit code
    // alone counts.
    EXPECT_THAT(run.err, HasSubstr(c.says)) << c.what;
    if (c.exitCode == kExitSuccess) {
      // "pro" and the missing expiry day come from RegistrationFor; both rows that succeed use the
      // code without an expiry.
      EXPECT_THAT(run.out, HasSubstr("features: pro\n")) << c.what;
      EXPECT_THAT(run.out, HasSubstr("expires: never\n")) << c.what;
    } else {
      // The details of a code that doesn't fit must not reach standard output, where a script
      // could take them as confirmed.
      EXPECT_EQ(run.out, "") << c.what;
    }
  }
}

}  // namespace
}  // namespace mc
