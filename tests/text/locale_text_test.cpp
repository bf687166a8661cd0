/*
 * Checks the conversion between a named character set and UTF-8 in both directions. Reading leaves
 * bytes that form no character as they are, while writing turns what the set cannot show into a
 * visible escape. The streaming calls return how many input bytes they took, so that a character
 * cut between two reads can be offered again with the bytes that follow.
 */
#include "text/locale_text.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace mc {
namespace {

using namespace std::string_literals;

TEST(LocaleCharset, Utf8AndAsciiConvertNothing) {
  for (const char* name : {"UTF-8", "utf8", "ANSI_X3.4-1968"}) {
    const LocaleCharset charset = LocaleCharset::Named(name);
    EXPECT_FALSE(charset.Converts()) << name;
    // These bytes are no valid UTF-8, so getting them back unchanged shows that nothing is decoded
    // or checked on the way.
    EXPECT_EQ(LocaleToUtf8(charset, "\xD5\xC5\xFF"), "\xD5\xC5\xFF") << name;
  }
}

TEST(LocaleCharset, ReadsTextInTheSet) {
  struct Case {
    const char* set;
    // Some literals are split because a hex escape takes every hex digit that follows: "\xBC"
    // joined to "a" would be read as one escape.
    std::string local, utf8;
  } cases[] = {
      {"GB18030",
       "\xD5\xC5\xC8\xFD\xBF\xC6\xBC\xBC"
       "a",
       "张三科技a"},
      {"GB18030", "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},  // four bytes: U+10000
      {"GB18030",
       "\xEF\xBB\xBF"
       "abc",
       "\xEF\xBB\xBF"
       "abc"},  // a UTF-8 mark stays one
      {"GB18030",
       "\x84\x31\x95\x33"
       "abc",
       "\xEF\xBB\xBF"
       "abc"},  // GB18030's own mark
      {"GB18030",
       "a\x80"
       "b",
       "a\x80"
       "b"},                          // no character: as it is
      {"GB18030", "a\xD5", "a\xD5"},  // cut at the end
      {"GBK", "\xD5\xC5", "张"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleToUtf8(LocaleCharset::Named(c.set), c.local), c.utf8) << c.set << " " << c.utf8;
  }
}

TEST(LocaleCharset, LeavesACharacterCutBetweenReadsForTheNext) {
  const LocaleCharset charset = LocaleCharset::Named("GB18030");
  std::string utf8;
  // Only "a" is taken: 0xD5 may be the first half of a two-byte character, so it is neither
  // converted nor counted.
  EXPECT_EQ(charset.ToUtf8("a\xD5", false, true, utf8), 1u);
  EXPECT_EQ(utf8, "a");
  EXPECT_EQ(charset.ToUtf8("\xEF", false, true, utf8), 0u);  // perhaps a mark's start
}

TEST(LocaleCharset, WritesWhatTheSetCannotShowAsAnEscape) {
  struct Case {
    const char* set;
    std::string utf8, local;
  } cases[] = {
      {"GB18030", "张三 \xF0\x9F\x98\x80", "\xD5\xC5\xC8\xFD \x94\x39\xFC\x36"},
      {"GBK", "张\xF0\x9F\x98\x80!", "\xD5\xC5\\u{1F600}!"},
      {"GBK",
       "a\xF3\xA0\x80\x81"
       "b",
       "a\\u{E0001}b"},  // a tag character, which iconv drops
      {"GBK",
       "a\xFF"
       "b",
       "a\\xFFb"},
      {"GBK", "a\xE5\xBC", "a\\xE5\\xBC"},  // cut at the end
      {"ISO-8859-1", "é张", "\xE9\\u{5F20}"},
  };
  for (const Case& c : cases) {
    std::string local;
    // Escaped input counts as taken too, so the result is the whole length.
    EXPECT_EQ(LocaleCharset::Named(c.set).FromUtf8(c.utf8, true, local), c.utf8.size());
    EXPECT_EQ(local, c.local) << c.set << " " << c.utf8;
  }
  std::string local;
  // The same text as the cut case above, but with false for the flag: the two bytes of the
  // unfinished character are held back instead of escaped.
  EXPECT_EQ(LocaleCharset::Named("GBK").FromUtf8("a\xE5\xBC", false, local), 1u);
  EXPECT_EQ(local, "a");
}

TEST(LocaleCharset, AnUnknownSetIsNoConverter) {
  EXPECT_THROW(LocaleCharset::Named("NO-SUCH-SET"), ConverterUnavailable);
}

}  // namespace
}  // namespace mc
