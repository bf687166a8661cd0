// machinecode-decode on codes as vendors receive them: with white space
// around and inside, two on a line, folded by a mail program, cut short,
// from standard input as it arrives, with stray characters.
#include "issuer/decoder_cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "branding.h"
#include "issuer/decoded_code.h"
#include "issuer/picture_codes.h"
#include "machinecode/encrypt.h"
#include "tests/issuer/decoder_run.h"
#include "text/codepage.h"
#include "text/showable.h"

namespace mc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

// The code the customer's tool makes of a UTF-8 identifier and name: their
// code page bytes, scrambled.
std::string Code(const std::string& identifier, const std::string& name) {
  // The parts are joined first and converted together, so what gets scrambled is code page bytes:
  // 张三科技 is 12 bytes in UTF-8 but 8 here. The byte counts in the test of cut codes rest on this. A
  // test that needs bytes outside the code page calls ScrambleAndEncode itself.
  return ScrambleAndEncode(Utf8ToAnsi(identifier + "#*" + name), MachineCodeKey);
}

// "name: " lines of a text output, in order.
std::vector<std::string> Names(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 6 characters long, hence substr(6). A --diff output starts its name line the
    // same way ("name: the same, ..."), so use this on plain decoding output.
    if (line.starts_with("name: ")) names.push_back(line.substr(6));
  }
  return names;
}

// The text of `code` folded into lines of `width` characters, as fold(1)
// and mail programs do.
std::string Folded(const std::string& code, std::size_t width, const std::string& lineEnd = "\n") {
  std::string folded;
  // substr stops at the end of the code, so the last line may be shorter, and it gets a lineEnd
  // too. A width of 0 would never advance i.
  for (std::size_t i = 0; i < code.size(); i += width) folded += code.substr(i, width) + lineEnd;
  return folded;
}

// 10 + 2 + 11 = 23 bytes, which make 7 groups of 4 characters and 3 more without padding: 31
// characters. The cut positions in the tests below count on that length. kDecoded is built from
// this string, so it has to be defined after it.
const std::string kCode = Code("overlayblk", "Example Ltd");
const std::string kDecoded = "code: " + kCode + "\nidentifier: overlayblk\nname: Example Ltd\n";
// Differs from kCode in both identifier and name, so a result that mixes the two codes shows up in
// either field.
const std::string kOther = Code("_02FC00000001", "张三科技");
// A name of 600 bytes: its code is longer than any fold width below.
const std::string kLongName = [] {
  std::string name;
  // Each round adds 6 code page bytes, two for each Chinese character and one for each letter, so
  // 100 rounds give 600.
  for (int i = 0; i < 100; ++i) name += "名称ab";
  return name;
}();
// 29 + 2 + 600 = 631 bytes, or 210 groups and 2 characters: 842 in all. Folded at 76 that is 11
// full lines and a last one of 6 characters.
const std::string kLong = Code("36A92187BAE3BEBB_0A1B2C3D4E5F", kLongName);

TEST(MachineCodeDecode, WhiteSpaceAroundAndInsideACodeIsIgnored) {
  // The first half is 15 characters, which hold 11 bytes: "overlayblk#". It ends inside the
  // separator and is no code by itself, so joining the halves is the only reading that works.
  const std::string half = kCode.substr(0, kCode.size() / 2), rest = kCode.substr(kCode.size() / 2);
  for (const std::string& received : {
           kCode + "\r",                         // pasted with the line's carriage return
           "  " + kCode + " \t",                 // spaces around
           half + "\r\n" + rest,                 // a line wrapped by a mail program
           half + "\n  " + rest + "\n",          // wrapped and indented
           "\xE3\x80\x80" + kCode + "\xC2\xA0",  // an ideographic and a no-break space
           "\xEF\xBB\xBF" + kCode + "\n",        // a byte order mark, as Notepad saves a file
       }) {
    const DecoderRun run = Decode({received});
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << run.err;
    EXPECT_EQ(run.out, kDecoded);
  }
}

TEST(MachineCodeDecode, CodesComeFromStandardInputWhenNoneIsGivenOrWithADash) {
  // As a file saved by Notepad: a byte order mark first, CR LF line ends.
  const std::string input = "\xEF\xBB\xBF" + kCode + "\r\n\n   \n" + kOther + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
    // The blank line and the line of spaces must give neither a code nor an error, and the byte
    // order mark must not count as part of the first code.
    const DecoderRun run = Decode(args, input);
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << run.err;
    // kDecoded already ends its last line, so the extra "\n" is the empty line that stands between
    // two results.
    EXPECT_EQ(run.out,
              kDecoded + "\ncode: " + kOther + "\nidentifier: _02FC00000001\nname: 张三科技\n");
  }
  const DecoderRun json = Decode({"--json", "-"}, input);
  const Json parsed = Json::parse(json.out);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["name"], "Example Ltd");
  EXPECT_EQ(parsed[1]["identifier"], "_02FC00000001");
  EXPECT_EQ(parsed[1]["name"], "张三科技");
  EXPECT_EQ(parsed[1]["name_hex"], "d5c5c8fdbfc6bcbc");  // code page 936 bytes
  // White space alone counts as no code at all: a usage error, not a success with empty output.
  const DecoderRun none = Decode({}, "\n  \n");
  EXPECT_EQ(none.exitCode, kDecoderUsage);
  EXPECT_THAT(none.err, HasSubstr("no machine code given"));
}

// The counterpart of the white space test above: there the pieces make sense only when joined,
// here each side is complete by itself and must not be joined to the other. The same characters,
// down to the no-break space, therefore either vanish or separate, depending on the text around
// them.
TEST(MachineCodeDecode, WhiteSpaceBetweenTwoWholeCodesSeparatesThem) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"one argument, a space between", {kCode + " " + kOther}, ""},
      {"one argument, a tab and a line break", {kCode + "\t\n" + kOther}, ""},
      {"one argument, a no-break space", {kCode + "\xC2\xA0" + kOther}, ""},
      {"one line of standard input", {}, kCode + " " + kOther + "\n"},
      {"lines ended by a bare CR", {}, kCode + "\r" + kOther + "\r"},
      {"a bare CR and no end", {"-"}, kCode + "\r" + kOther},
      {"CR LF", {}, kCode + "\r\n" + kOther + "\r\n"},
  };
  for (const Case& c : cases) {
    const DecoderRun run = Decode(c.args, c.input);
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << c.what << "\n" << run.err;
    // Comparing the whole list checks the number and order of the codes as well as their names.
    EXPECT_EQ(Names(run.out), (std::vector<std::string>{"Example Ltd", "张三科技"})) << c.what;
  }
}

// Widths 76, 64 and 60 are the hard ones, since each line is then a whole number of groups. The
// first 76 characters of kLong hold 57 bytes: 31 of identifier and separator, then 26 of name,
// which end on a whole character. Taken alone, that line would pass for a code with a shorter
// name.
TEST(MachineCodeDecode, AFoldedCodeDecodesWholeWhateverTheWidth) {
  struct Case {
    const char* what;
    std::string input;
  } cases[] = {
      {"fold -w 76", Folded(kLong, 76)},
      {"fold -w 64", Folded(kLong, 64)},
      {"fold -w 60", Folded(kLong, 60)},
      {"fold -w 75, off the 4-character groups", Folded(kLong, 75)},
      {"folded at its own length (one line)", Folded(kLong, kLong.size())},
      {"folded with CR LF", Folded(kLong, 76, "\r\n")},
      {"folded with bare CRs", Folded(kLong, 76, "\r")},
      {"folded and followed by another code", Folded(kLong, 76) + kCode + "\n"},
      {"folded, a blank line, folded again", Folded(kLong, 64) + "\n" + Folded(kLong, 76)},
      {"two folded codes without a blank line", Folded(kLong, 76) + Folded(kLong, 60)},
  };
  for (const Case& c : cases) {
    const DecoderRun run = Decode({}, c.input);
    EXPECT_EQ(run.exitCode, kDecoderSuccess) << c.what << "\n" << run.err;
    const std::vector<std::string> names = Names(run.out);
    ASSERT_FALSE(names.empty()) << c.what;
    EXPECT_EQ(names.front(), kLongName) << c.what;
    // The cases hold one or two codes, so the number of names isn't checked. A wrong join or split
    // shows as a name that is neither of the two whole ones.
    for (const std::string& name : names) {
      EXPECT_TRUE(name == kLongName || name == "Example Ltd") << c.what << ": " << name;
    }
  }
}

TEST(MachineCodeDecode, ACodeCutShortIsRefusedOrFlaggedWhereTheDamageShows) {
  struct Case {
    const char* what;
    std::string code;
    // Damaged means that the rest still decodes but its name looks cut; malformed means that it
    // can't be decoded. Cutting kCode by 1 leaves 30 characters: the last 2 carry 12 bits for one
    // byte, and the 4 bits over are not all zero. Cutting by 2 leaves 29, and one character can't
    // carry a byte.
    int exitCode;
    const char* damage;  // in the message, or empty for a refused code
  } cases[] = {
      // 20 characters: 5 groups, 15 bytes, the name "张" and half of "三".
      {"half a character left", Code("overlayblk", "张三科技").substr(0, 20), kDecoderDamaged,
       "half a character"},
      // 24 characters: 18 bytes, the name "Hello ".
      {"a space left at the end", Code("overlayblk", "Hello World").substr(0, 24), kDecoderDamaged,
       "ends with a space"},
      // 20 characters: 15 bytes, the name "abc".
      {"fewer than 5 bytes left", Code("overlayblk", "abcdef").substr(0, 20), kDecoderDamaged,
       "fewer than 5 bytes"},
      {"cut by 1: stray bits in the last group", kCode.substr(0, kCode.size() - 1),
       kDecoderMalformed, "bits set beyond"},
      {"cut by 2: a single character in the last group", kCode.substr(0, kCode.size() - 2),
       kDecoderMalformed, "single character"},
      {"cut inside the separator", kCode.substr(0, 15), kDecoderMalformed, ""},
  };
  for (const Case& c : cases) {
    // The exit code and the message on standard error must be the same in text and JSON mode.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{c.code}, std::vector<std::string>{"--json", c.code}}) {
      const DecoderRun run = Decode(args);
      EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out << run.err;
      // An empty damage string matches any message, so the cut inside the separator is checked by
      // its exit code and JSON key alone.
      EXPECT_THAT(run.err, HasSubstr(c.damage)) << c.what;
      // Two arguments mean the --json run, whose output must parse even when the code is refused.
      if (args.size() == 2) {
        const Json parsed = Json::parse(run.out);
        EXPECT_TRUE(parsed[0].contains(c.exitCode == kDecoderDamaged ? "damage" : "error"))
            << c.what;
      }
    }
  }
}

TEST(MachineCodeDecode, ACutCodeBeforeAnotherOnTheNextLineIsFlaggedAndTheOtherDecoded) {
  const std::string cut = Code("overlayblk", "张三科技").substr(0, 20);
  // The cut code fills its 20 characters with whole groups, so nothing in its length tells that it
  // goes no further. It must still not be joined to the line below.
  const DecoderRun run = Decode({}, cut + "\n" + kCode + "\n");
  // The damaged code decides the exit code although the one after it decodes without trouble.
  EXPECT_EQ(run.exitCode, kDecoderDamaged) << run.err;
  EXPECT_THAT(run.out, HasSubstr(kDecoded));
  EXPECT_THAT(run.out, HasSubstr("damage: the name ends in half a character"));
}

TEST(MachineCodeDecode, EachSplitAtAHashStarWhoseIdentifierFitsAFormIsOffered) {
  // A unit serial holding "#*": the first "#*" leaves an identifier of no form.
  const DecoderRun one = Decode({Code("AB#*CD123456", "Example Ltd")});
  EXPECT_EQ(one.exitCode, kDecoderSuccess) << one.err;
  EXPECT_THAT(one.out, HasSubstr("identifier: AB#*CD123456\nname: Example Ltd\n"));
  // Both ends of identifier fit a form: both readings, and exit 4.
  const std::string both = Code("WDC1234567", "#*Example Ltd");
  // The plain text is "WDC1234567#*#*Example Ltd". Splitting at the first "#*" leaves the second
  // in the name; splitting at the second leaves the first in the identifier.
  const DecoderRun two = Decode({both});
  EXPECT_EQ(two.exitCode, kDecoderAmbiguous);
  EXPECT_THAT(two.out, HasSubstr("reading 1 of 2"));
  EXPECT_THAT(two.out, HasSubstr("identifier: WDC1234567\nname: #*Example Ltd\n"));
  EXPECT_THAT(two.out, HasSubstr("identifier: WDC1234567#*\nname: Example Ltd\n"));
  EXPECT_THAT(two.err, HasSubstr("each reading is shown"));
  const Json parsed = Json::parse(Decode({"--json", "--explain", both}).out);
  EXPECT_EQ(parsed[0]["readings"].size(), 2u);
  EXPECT_EQ(parsed[0]["ambiguous"], true);
}

TEST(MachineCodeDecode, AStrayCharacterIsNamedAndNeverReachesTheTerminal) {
  struct Case {
    // Positions count from 1: a quote after the 31 characters of kCode is at 32, and a byte put in
    // after 5 characters is at 6. The last case adds as many 'A's as bring the length to one more
    // than a multiple of 4: for 31 that is (5 - 3) % 4 = 2, giving 33. The "2J" is a literal of
    // its own because \x9B would otherwise take in the 2 as a hex digit.
    std::string received, message;
  } cases[] = {
      {kCode + "\"", "'\"' at position " + std::to_string(kCode.size() + 1)},
      {kCode.substr(0, 5) + "\x1B[2J" + kCode.substr(5), "byte 0x1B at position 6"},
      {kCode.substr(0, 5) +
           "\xC2\x9B"
           "2J" +
           kCode.substr(5),
       "byte 0xC2 at position 6"},
      {kCode + std::string((4 + 1 - kCode.size() % 4) % 4, 'A'), "leaves a single character"},
  };
  for (const Case& c : cases) {
    // The "--" keeps the received text from being taken for an option, whatever it begins with.
    const DecoderRun run = Decode({"--", c.received});
    EXPECT_EQ(run.exitCode, kDecoderMalformed);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << "an escape reached the terminal";
    EXPECT_EQ(run.err.find("\xC2\x9B"), std::string::npos) << "a C1 control reached the terminal";
  }
  // One bad code among good ones: the good ones are decoded all the same.
  const DecoderRun mixed = Decode({kCode, "not-a-code", kCode});
  EXPECT_EQ(mixed.exitCode, kDecoderMalformed);
  // The refused code leaves no trace in standard output, not even a second empty line between its
  // neighbours.
  EXPECT_EQ(mixed.out, kDecoded + "\n" + kDecoded);
}

TEST(MachineCodeDecode, JsonIsValidForEveryInputWithTheExactBytesBeside) {
  // Scrambled directly, because these name bytes are not UTF-8 and so can't go through Code.
  const std::string invalidName =
      ScrambleAndEncode(std::string("overlayblk#*Exam\xFF\x80\x01ple"), MachineCodeKey);
  const std::vector<std::vector<std::string>> runs = {
      {"--json", kCode, kOther},
      {"--json", "--explain", kCode},
      {"--json",
       "\xFF\xFE"
       "bad\x1B\"\\"},
      {"--json", invalidName},
      {"--json", "--diff", kCode, "bad\xFF!"},
      {"--json", "--diff", kCode, kOther},
      {"--json", "--diff", kCode, Code("overlayblk", "张三科技").substr(0, 20)},
      {"--json", ""},
  };
  for (const std::vector<std::string>& args : runs) {
    const DecoderRun run = Decode(args);
    Json parsed;
    // JSON text must be valid UTF-8, so a raw \xFF or an unescaped control character copied into
    // the output would make parse throw.
    ASSERT_NO_THROW(parsed = Json::parse(run.out)) << args.back() << ": " << run.out;
  }
  const Json malformed = Json::parse(Decode({"--json",
                                             "\xFF\xFE"
                                             "bad"})
                                         .out);
  // Bytes that can't be shown become visible \xFF escapes in "code", which could also be typed
  // literally; "code_hex" settles what was received.
  EXPECT_EQ(malformed[0]["code"], "\\xFF\\xFEbad");
  EXPECT_EQ(malformed[0]["code_hex"], "fffe626164");
  EXPECT_TRUE(malformed[0].contains("error"));
  const Json invalid = Json::parse(Decode({"--json", invalidName}).out);
  EXPECT_EQ(invalid[0]["name_hex"], "4578616dff8001706c65");
  // With --diff the result is one object, not an array, so the error stands at the top level.
  const Json diff = Json::parse(Decode({"--json", "--diff", kCode, "bad!"}).out);
  EXPECT_THAT(diff["error"].get<std::string>(), HasSubstr("'!' at position 4"));
}

TEST(MachineCodeDecode, ExplainsTheFormAndComparesTwoCodes) {
  // The two identifiers differ only in the last byte of the part after the underscore, 5F against
  // 60, so the comparison has to name that part as changed and the other as the same.
  const std::string secondary =
      ScrambleAndEncode("36A92187BAE3BEBB_0A1B2C3D4E5F#*Example Ltd", MachineCodeKey);
  const std::string moved =
      ScrambleAndEncode("36A92187BAE3BEBB_0A1B2C3D4E60#*Example Ltd", MachineCodeKey);
  const DecoderRun explained = Decode({"--explain", secondary});
  EXPECT_EQ(explained.exitCode, kDecoderSuccess) << explained.err;
  EXPECT_THAT(explained.out, HasSubstr("name: Example Ltd\n"));
  EXPECT_THAT(explained.out, HasSubstr("the composition does not record which it used"));
  EXPECT_THAT(explained.out, HasSubstr("A  the network adapter address: \"0A1B2C3D4E5F\""));
  EXPECT_THAT(explained.out, HasSubstr("lost: the processor identifier's 0 and F digits"));
  const Json json = Json::parse(Decode({"--explain", "--json", secondary}).out);
  // One identifier can fit several forms at once; the tests below expect the unit serial first and
  // the composed form second.
  EXPECT_EQ(json[0]["forms"][0]["form"], "unit serial");
  EXPECT_EQ(json[0]["forms"][1]["pieces"][0]["sources"], "P");

  const DecoderRun diff = Decode({"--diff", secondary, moved});
  EXPECT_EQ(diff.exitCode, kDecoderSuccess) << diff.err;
  EXPECT_THAT(diff.out, HasSubstr("name: the same, \"Example Ltd\""));
  EXPECT_THAT(diff.out, HasSubstr("the network adapter changed (0A1B2C3D4E5F to 0A1B2C3D4E60)"));
  EXPECT_THAT(diff.out, HasSubstr("the processor is the same"));
  const Json diffJson = Json::parse(Decode({"--diff", "--json", secondary, moved}).out);
  EXPECT_EQ(diffJson["name"]["same"], true);
  EXPECT_EQ(diffJson["identifier"]["same"], false);
  // Two codes exactly, from the arguments or standard input, in their order.
  EXPECT_EQ(Decode({"--diff", secondary}).exitCode, kDecoderUsage);
  // A single "-" may supply both codes, so the count is checked on the codes read, not on the
  // arguments.
  EXPECT_EQ(Decode({"--diff", "-"}, secondary + "\n" + moved + "\n").exitCode, kDecoderSuccess);
  EXPECT_EQ(Decode({"--diff", secondary, "bad!"}).exitCode, kDecoderMalformed);
  // The "-" also holds a place in the order: the code from standard input is first here and second
  // in the next check, which turns "changed ... to ..." around.
  EXPECT_THAT(Decode({"--diff", "-", kOther}, kCode + "\n").out,
              HasSubstr("name: changed, \"Example Ltd\" to \"张三科技\""));
  EXPECT_THAT(Decode({"--diff", kOther, "-"}, kCode + "\n").out,
              HasSubstr("name: changed, \"张三科技\" to \"Example Ltd\""));
}

TEST(MachineCodeDecode, OptionsApplyWhereverTheyStandAndDoubleDashEndsThem) {
  if (!CanReadPictures()) GTEST_SKIP() << "this build reads no pictures";
  // The picture's name is taken as it is, white space and all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"photo 1.png", "--image"},
        std::vector<std::string>{"--image", "photo 1.png"}}) {
    const DecoderRun run = Decode(args);
    // The option works after the file name as well as before it, so both runs must fail alike,
    // with the name unchanged in the message.
    EXPECT_EQ(run.exitCode, kDecoderMalformed);
    EXPECT_THAT(run.err, HasSubstr("photo 1.png:"));
    EXPECT_THAT(run.err, Not(HasSubstr("photo1.png")));
  }
  // After "--" the word --json is received text and is refused at its '-'. The output stays plain,
  // which the kDecoded check below confirms.
  const DecoderRun ended = Decode({kCode, "--", "--json"});
  EXPECT_EQ(ended.exitCode, kDecoderMalformed);
  EXPECT_THAT(ended.out, HasSubstr(kDecoded));
  EXPECT_THAT(ended.err, HasSubstr("--json: '-' at position 1"));
  const Json json = Json::parse(Decode({kCode, "--json"}).out);
  EXPECT_EQ(json[0]["name"], "Example Ltd");
}

// A stream buffer that fails every write, as /dev/full does.
class FullBuffer : public std::streambuf {
 protected:
  // No put area is ever set, so each character written ends up here, and returning eof makes the
  // stream set its badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(MachineCodeDecode, AFailedStandardOutputFailsTheRunInEveryMode) {
  const std::vector<std::vector<std::string>> modes = {
      {kCode},
      {"--json", kCode},
      {"--explain", kCode},
      {"--diff", kCode, kOther},
      {"--diff", "--json", kCode, kOther},
      {"--help"},
      {"--version"},
      {"-"},
  };
  for (const std::vector<std::string>& args : modes) {
    FullBuffer full;
    std::ostream out(&full);
    // Every mode gets this input, but only "-" needs it.
    std::istringstream in(kCode + "\n");
    std::ostringstream err;
    // RunMachineCodeDecode is called directly so that the test can pass its own output stream. The
    // failed write must decide the exit code even though these runs would otherwise succeed.
    EXPECT_EQ(RunMachineCodeDecode(args, in, out, err), kDecoderOutputFailed) << args.front();
    EXPECT_THAT(err.str(), HasSubstr("standard output could not be written"));
  }
}

// Standard input that hands its text over in pieces, and lets the test
// look at what was printed before each further piece is asked for.
class PiecesBuffer : public std::streambuf {
 public:
  PiecesBuffer(std::vector<std::string> pieces, std::function<void(std::size_t)> beforePiece)
      : pieces_(std::move(pieces)), beforePiece_(std::move(beforePiece)) {}

 protected:
  int_type underflow() override {
    // The end of input comes without a call to beforePiece_, so the callback runs exactly once for
    // each piece.
    if (next_ == pieces_.size()) return traits_type::eof();
    // Called before the piece is handed over, so the callback sees what was printed on the
    // strength of the earlier pieces alone.
    beforePiece_(next_);
    std::string& piece = pieces_[next_++];
    // The get area points into pieces_ itself, which therefore must not change while the stream is
    // in use. A piece must not be empty: there would be no character to return.
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    // to_int_type keeps a byte such as 0xFF from being mistaken for eof where char is signed.
    return traits_type::to_int_type(piece[0]);
  }

 private:
  std::vector<std::string> pieces_;
  std::function<void(std::size_t)> beforePiece_;
  std::size_t next_ = 0;
};

TEST(MachineCodeDecode, EachCodeIsPrintedOnceTheTextAfterItShowsItWhole) {
  std::ostringstream out, err;
  std::vector<std::string> seen;
  // Each piece ends with a line break, so a reader that goes line by line asks for the next one
  // only when it has dealt with the last. seen[i] is then the output just before piece i.
  PiecesBuffer pieces({kCode + "\n", kOther + "\n", "\n", Folded(kLong, 76), "\n"},
                      [&](std::size_t) { seen.push_back(out.str()); });
  std::istream in(&pieces);
  EXPECT_EQ(RunMachineCodeDecode({}, in, out, err), kDecoderSuccess) << err.str();
  // One entry for each of the five pieces. seen[0] was taken before anything was read.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], "") << "a code with nothing after it could go on in the next line";
  // The second code has been read by now and shows the first to be complete, but is itself still
  // held back.
  EXPECT_EQ(Names(seen[2]), (std::vector<std::string>{"Example Ltd"}));
  EXPECT_EQ(Names(seen[3]), (std::vector<std::string>{"Example Ltd", "张三科技"}))
      << "a blank line ends the code before it";
  EXPECT_EQ(Names(out.str()).back(), kLongName);
}

TEST(MachineCodeDecode, ATextLongerThanAnyCodeIsRefusedWithoutHoldingIt) {
  // 'A' is an accepted character, so it is the length that gets this text refused. The line break
  // after it ends the refused text, and decoding goes on with kCode.
  const std::string endless(kLongestCode + 100, 'A');
  const DecoderRun run = Decode({}, endless + "\n" + kCode + "\n");
  EXPECT_EQ(run.exitCode, kDecoderMalformed);
  EXPECT_THAT(run.err, HasSubstr("longer than any machine code"));
  EXPECT_EQ(Names(run.out), (std::vector<std::string>{"Example Ltd"}));
}

}  // namespace
}  // namespace mc
