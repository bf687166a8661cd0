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

TEST(MachineCodeDecode, ExplainsTheFormAndComparesTwoCodes) {
  const std::string secondary = ScrambleAndEncode("36A92187BAE3BEBB_0A1B2C3D4E5F#*Example Ltd", MachineCodeKey);
  const std::string moved = ScrambleAndEncode("36A92187BAE3BEBB_0A1B2C3D4E60#*Example Ltd", MachineCodeKey);
  const DecoderRun explained = Decode({"--explain", secondary});
  EXPECT_EQ(explained.exitCode, kDecoderSuccess) << explained.err;
  EXPECT_THAT(explained.out, HasSubstr("name: Example Ltd\n"));
  EXPECT_THAT(explained.out, HasSubstr("the composition does not record which it used"));
  EXPECT_THAT(explained.out, HasSubstr("A  the network adapter address: \"0A1B2C3D4E5F\""));
  EXPECT_THAT(explained.out, HasSubstr("lost: the processor identifier's 0 and F digits"));
  const DecoderRun json = Decode({"--explain", "--json", secondary});
  EXPECT_THAT(json.out, HasSubstr("\"forms\": [{\"form\": \"unit serial\""));
  EXPECT_THAT(json.out, HasSubstr("{\"sources\": \"P\", \"what\": "));

  const DecoderRun diff = Decode({"--diff", secondary, moved});
  EXPECT_EQ(diff.exitCode, kDecoderSuccess) << diff.err;
  EXPECT_THAT(diff.out, HasSubstr("name: the same, \"Example Ltd\""));
  EXPECT_THAT(diff.out, HasSubstr("the network adapter changed (0A1B2C3D4E5F to 0A1B2C3D4E60)"));
  EXPECT_THAT(diff.out, HasSubstr("the processor is the same"));
  const DecoderRun diffJson = Decode({"--diff", "--json", secondary, moved});
  EXPECT_THAT(diffJson.out, HasSubstr("\"name\": {\"same\": true"));
  EXPECT_THAT(diffJson.out, HasSubstr("\"identifier\": {\"same\": false"));
  // Two codes exactly, from the arguments or standard input.
  EXPECT_EQ(Decode({"--diff", secondary}).exitCode, kDecoderUsage);
  EXPECT_EQ(Decode({"--diff", "-"}, secondary + "\n" + moved + "\n").exitCode, kDecoderSuccess);
  EXPECT_EQ(Decode({"--diff", secondary, "bad!"}).exitCode, kDecoderMalformed);
}

}  // namespace
}  // namespace mc
