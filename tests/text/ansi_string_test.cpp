#include "text/ansi_string.h"

#include <gtest/gtest.h>

namespace mc {
namespace {

using namespace std::string_literals;

TEST(Trim, RemovesBytesUpTo0x20AtBothEndsOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"\0\t\r\n x y \x1F\x20"s, "x y"},
      {"\x21!\x21", "\x21!\x21"},
      // Bytes of 0x80 and above are never trimmed: a GBK character whose
      // bytes are high stays whole at either end.
      {"\xA1\xA1 abc \xD5\xC5", "\xA1\xA1 abc \xD5\xC5"},
      {" \x80\xFF ", "\x80\xFF"},
      {"\x7F", "\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(CopyChars, IsOneBasedAndNeverFails) {
  struct Case {
    long long position, count;
    std::string out;
  } cases[] = {
      {1, 3, "abc"},        {5, 5, "efg"},  // runs past the end
      {7, 1, "g"},          {8, 1, ""},     // just beyond the end
      {100, 4, ""},         {2, 0, ""},     // far beyond; nothing asked
      {2, -3, ""},          {0, 2, "ab"},   // negative count; position 0 counts as 1
      {-5, 100, "abcdefg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyChars("abcdefg", c.position, c.count), c.out)
        << "position " << c.position << ", count " << c.count;
  }
  EXPECT_EQ(CopyChars("", 1, 5), "");
}

TEST(RightChars, KeepsTheTailOrTheWhole) {
  EXPECT_EQ(RightChars("XY12345678AB", 10), "12345678AB");
  EXPECT_EQ(RightChars("1234567890", 10), "1234567890");
  EXPECT_EQ(RightChars("1234", 10), "1234");
  EXPECT_EQ(RightChars("", 10), "");
}

TEST(RemoveAll, MatchesTheByteExactly) {
  EXPECT_EQ(RemoveAll("000306A9", '0'), "36A9");
  EXPECT_EQ(RemoveAll("FfF", 'F'), "f");
  EXPECT_EQ(RemoveAll(" 98 76 ", ' '), "9876");
}

}  // namespace
}  // namespace mc
