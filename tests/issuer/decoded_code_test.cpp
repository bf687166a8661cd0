#include "issuer/decoded_code.h"

#include <gtest/gtest.h>

#include "branding.h"
#include "machinecode/decrypt.h"
#include "machinecode/encrypt.h"

namespace mc {
namespace {

using namespace std::string_literals;

TEST(DecodeMachineCode, SplitsAtTheFirstSeparator) {
  const std::string code = ScrambleAndEncode("ID 1#*a#*b", MachineCodeKey);
  const DecodedMachineCode decoded = DecodeMachineCode(code, MachineCodeKey);
  EXPECT_EQ(decoded.identifier, "ID 1");
  EXPECT_EQ(decoded.name, "a#*b");
}

TEST(DecodeMachineCode, RefusesACodeWithoutSeparatorOrOfAnotherKey) {
  EXPECT_THROW(DecodeMachineCode(ScrambleAndEncode("no separator", MachineCodeKey), MachineCodeKey),
               MachineCodeFormatError);
  EXPECT_THROW(DecodeMachineCode("hJ2Y!", MachineCodeKey), MachineCodeFormatError);
}

TEST(ShowableUtf8, ConvertsTheCodePageAndEscapesTheRest) {
  struct Case {
    std::string ansi, shown;
  } cases[] = {
      {"", ""},
      {"\xD5\xC5\xC8\xFD", "张三"},
      {"a\\b", "a\\\\b"},
      {"\xFF", "\\xFF"},
      {"ab\xD5", "ab\\xD5"},                 // a lead byte at the end
      {"\xFF\xD5\xC5\xFF", "\\xFF张\\xFF"},
      {"A\x00\t\x7F"s, "A\\x00\\x09\\x7F"},
      {"\x95\x5C", "昞"},                    // a trail byte 0x5C is no backslash
  };
  for (const Case& c : cases) EXPECT_EQ(ShowableUtf8(c.ansi), c.shown) << c.shown;
}

TEST(JsonString, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01张"), "\"a\\\"b\\\\c\\n\\u0001张\"");
}

}  // namespace
}  // namespace mc
