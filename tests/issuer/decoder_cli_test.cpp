// machinecode-decode on codes as vendors receive them: with white space
// around and inside, from standard input, with stray characters.
#include "issuer/decoder_cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "branding.h"
#include "machinecode/encrypt.h"

namespace mc {
namespace {

using ::testing::HasSubstr;

struct DecoderRun {
  int exitCode;
  std::string out, err;
};

DecoderRun Decode(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunMachineCodeDecode(args, in, out, err);
  return {exitCode, out.str(), err.str()};
}

const std::string kCode = ScrambleAndEncode("overlayblk#*Example Ltd", MachineCodeKey);
const std::string kDecoded = "code: " + kCode + "\nidentifier: overlayblk\nname: Example Ltd\n";

TEST(MachineCodeDecode, WhiteSpaceAroundAndInsideACodeIsIgnored) {
  const std::string half = kCode.substr(0, kCode.size() / 2), rest = kCode.substr(kCode.size() / 2);
  for (const std::string& received : {
           kCode + "\r",                          // pasted with the line's carriage return
           "  " + kCode + " \t",                  // spaces around
           half + "\r\n" + rest,                  // a line wrapped by a mail program
           half + "\n  " + rest + "\n",           // wrapped and indented
           "\xE3\x80\x80" + kCode + "\xC2\xA0",   // an ideographic and a no-break space
       }) {
    const DecoderRun run = Decode({received});
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << run.err;
    EXPECT_EQ(run.out, kDecoded);
  }
}

TEST(MachineCodeDecode, CodesComeFromStandardInputOneALineWhenNoneIsGivenOrWithADash) {
  const std::string other = ScrambleAndEncode("_02FC00000001#*张三科技", MachineCodeKey);
  const std::string input = kCode + "\r\n\n   \n" + other + "\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               std::vector<std::string>{"-"},
                                               std::vector<std::string>{"--json", "-"}}) {
    const DecoderRun run = Decode(args, input);
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << run.err;
    if (args.size() == 2) {
      EXPECT_THAT(run.out, HasSubstr("\"name\": \"Example Ltd\"}"));
      EXPECT_THAT(run.out, HasSubstr("\"identifier\": \"_02FC00000001\""));
    } else {
      EXPECT_THAT(run.out, HasSubstr(kDecoded + "\ncode: " + other + "\n"));
    }
  }
  const DecoderRun none = Decode({}, "\n  \n");
  EXPECT_EQ(none.exitCode, kDecoderUsage);
  EXPECT_THAT(none.err, HasSubstr("no machine code given"));
}

TEST(MachineCodeDecode, AStrayCharacterIsNamedAndNeverReachesTheTerminal) {
  struct Case {
    std::string received, message;
  } cases[] = {
      {kCode + "\"", "'\"' at position " + std::to_string(kCode.size() + 1)},
      {kCode.substr(0, 5) + "\x1B[2J" + kCode.substr(5), "byte 0x1B at position 6"},
      {kCode + std::string((4 + 1 - kCode.size() % 4) % 4, 'A'), "leaves a single character"},
  };
  for (const Case& c : cases) {
    const DecoderRun run = Decode({"--", c.received});
    EXPECT_EQ(run.exitCode, kDecoderMalformed);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << "an escape reached the terminal";
  }
  // One bad code among good ones: the good ones are decoded all the same.
  const DecoderRun mixed = Decode({kCode, "not-a-code", kCode});
  EXPECT_EQ(mixed.exitCode, kDecoderMalformed);
  EXPECT_EQ(mixed.out, kDecoded + "\n" + kDecoded);
}

}  // namespace
}  // namespace mc
