#include "text/showable.h"

#include <gtest/gtest.h>

namespace mc {
namespace {

using namespace std::string_literals;

TEST(ShowableUtf8, ConvertsTheCodePageAndEscapesTheRest) {
  struct Case {
    std::string ansi, shown;
  } cases[] = {
      {"", ""},
      {"\xD5\xC5\xC8\xFD", "张三"},
      {"a\\b", "a\\\\b"},
      {"\xFF", "\\xFF"},
      {"ab\xD5", "ab\\xD5"},  // a lead byte at the end
      {"\xFF\xD5\xC5\xFF", "\\xFF张\\xFF"},
      {"A\x00\t\x7F"s, "A\\x00\\x09\\x7F"},
      {"\x95\x5C", "昞"},  // a trail byte 0x5C is no backslash
  };
  for (const Case& c : cases) EXPECT_EQ(ShowableUtf8(c.ansi), c.shown) << c.shown;
}

TEST(EscapeControlCharacters, EscapesC0DelAndC1) {
  struct Case {
    std::string utf8, shown;
  } cases[] = {
      {"a\x1B[31m", "a\\x1B[31m"},
      {"\xC2\x9B"
       "31m",
       "\\u{009B}31m"},  // CSI as a C1 control
      {"\xC2\x85\xC2\x80\xC2\x9F", "\\u{0085}\\u{0080}\\u{009F}"},
      {"\xC2\xA0张\x7F", "\xC2\xA0张\\x7F"},  // U+00A0 shows
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlCharacters(c.utf8), c.shown) << c.shown;
}

}  // namespace
}  // namespace mc
