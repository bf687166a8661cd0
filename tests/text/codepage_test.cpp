/*
 * Checks the conversions between UTF-8, UTF-16 and the ANSI code page: first what converts, then
 * what must be refused. The refusals are caught, not just expected, where the exception's
 * character, code point and offset matter, since callers name the fault from them. The expected
 * bytes are those of code page 936, so the tests need that to be the ANSI code page.
 */
#include "text/codepage.h"

#include <gtest/gtest.h>

namespace mc {
namespace {

TEST(CodePage, ChineseRoundTripsThroughCodePage936) {
  const std::string utf8 = "张三科技 (ABC)";
  const std::string ansi = Utf8ToAnsi(utf8);
  EXPECT_EQ(ansi, "\xD5\xC5\xC8\xFD\xBF\xC6\xBC\xBC (ABC)");
  EXPECT_EQ(ansi.size(), 14u);  // a Chinese character counts 2
  EXPECT_EQ(AnsiToUtf8(ansi), utf8);
  EXPECT_EQ(AnsiToUtf16(ansi), u"张三科技 (ABC)");
  EXPECT_EQ(Utf16ToAnsi(u"张三科技 (ABC)"), ansi);
}

TEST(CodePage, FollowsWindowsCodePage936) {
  // 0x80 is the euro sign in Windows' code page 936, unlike plain GBK.
  EXPECT_EQ(Utf8ToAnsi("€"), "\x80");
  EXPECT_EQ(Utf8ToAnsi("\u3000"), "\xA1\xA1");
  EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(CodePage, RefusesWhatTheCodePageCannotHoldAndNamesIt) {
  struct Case {
    std::string utf8, character;
    char32_t codePoint;
    // Counted in UTF-8 bytes, not characters: the two Chinese characters before the emoji take
    // three bytes each, hence 6, and four of them give 12.
    std::size_t offset;
  } cases[] = {
      {"ab한cd", "한", U'\uD55C', 2},
      {"张三😀", "😀", U'\U0001F600', 6},
      // A converter may drop a character rather than refuse it.
      {"ab\U000E0020cd", "\U000E0020", U'\U000E0020', 2},
      {"张三科技\U000E007F", "\U000E007F", U'\U000E007F', 12},
      {"ab\U000E0020\xFF", "\U000E0020", U'\U000E0020', 2},  // before a later fault
  };
  for (const Case& c : cases) {
    try {
      Utf8ToAnsi(c.utf8);
      // Reached only when nothing was thrown; without it a conversion that wrongly succeeds would
      // pass unnoticed.
      ADD_FAILURE() << c.utf8 << " was converted";
    } catch (const TextConversionError& e) {
      EXPECT_EQ(e.character(), c.character);
      EXPECT_EQ(e.codePoint(), c.codePoint);
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_NE(std::string(e.what()).find(CodePointLabel(c.codePoint)), std::string::npos);
    }
  }
  // The UTF-16 road ends in Utf8ToAnsi, so this refusal is raised there.
  EXPECT_THROW(Utf16ToAnsi(u"a한"), TextConversionError);
}

TEST(CodePage, RefusesMalformedInput) {
  EXPECT_THROW(Utf8ToAnsi("ab\xFF"), TextConversionError);
  // 0xE5 announces three bytes and only two are present.
  EXPECT_THROW(Utf8ToAnsi("ab\xE5\xBC"), TextConversionError);  // cut sequence
  EXPECT_THROW(AnsiToUtf8("\xFF"), TextConversionError);
  EXPECT_THROW(AnsiToUtf8("ab\xD5"), TextConversionError);  // lead byte alone
  EXPECT_THROW(Utf16ToAnsi(std::u16string(1, u'\xD800')), TextConversionError);
  // EXPECT_THROW does not hand over the exception, so the call is made again to read its fields. A
  // byte that decodes to nothing has an offset but no character.
  try {
    Utf8ToAnsi("ab\xFF");
  } catch (const TextConversionError& e) {
    EXPECT_EQ(e.offset(), 2u);
    EXPECT_TRUE(e.character().empty());
  }
}

// Both backends find the same unit and say the same.
TEST(CodePage, AnUnpairedSurrogateIsNamedByItsIndex) {
  struct Case {
    std::u16string utf16;
    // Counts 16-bit units: after 张 (one unit) and a whole pair (two), the lone low surrogate is at
    // 3. A high surrogate followed by another high one is itself the fault, hence 1 in the case
    // before.
    std::size_t index;
  } cases[] = {
      {u"ab" + std::u16string(1, u'\xD800'), 2},
      {std::u16string(1, u'\xDC00') + u"x", 0},
      {u"a" + std::u16string{u'\xD800', u'\xD800', u'\xDC00'}, 1},
      {u"张" + std::u16string{u'\xD83D', u'\xDE00', u'\xDE00'}, 3},
  };
  for (const Case& c : cases) {
    try {
      Utf16ToAnsi(c.utf16);
      ADD_FAILURE() << "converted; index " << c.index;
    } catch (const TextConversionError& e) {
      EXPECT_EQ(e.offset(), c.index);
      EXPECT_EQ(std::string(e.what()),
                "unpaired surrogate at UTF-16 index " + std::to_string(c.index));
    }
  }
}

// Four digits are a minimum: shorter values are padded with zeros, longer ones are not cut.
TEST(CodePage, CodePointLabelIsUpperCaseHex) {
  EXPECT_EQ(CodePointLabel(U'\u00e9'), "U+00E9");
  EXPECT_EQ(CodePointLabel(U'\U0001F600'), "U+1F600");
}

}  // namespace
}  // namespace mc
