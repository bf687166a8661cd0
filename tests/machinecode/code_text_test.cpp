/*
 * Checks how an identifier and a name are joined with "#*" and split apart again. A table puts
 * each joined text through the search for separator places and then through the two cuts; a second
 * test covers text with no separator.
 */
#include "machinecode/code_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mc {
namespace {

using ::testing::ElementsAreArray;

// The text as the vendor's decoder reads it back: each place a separator
// may end the identifier, within the reach it is given.
TEST(CodeText, IsSplitWhereEachSeparatorMayEndTheIdentifier) {
  struct Case {
    const char* what;
    std::string identifier, name;
    std::size_t reach;
    // Offsets of the separator's first byte, counted from 0: in WDC1234567#*a#*b#*c it stands at
    // 10, 13 and 16.
    std::vector<std::size_t> places;
  } cases[] = {
      {"plain", "WDC1234567", "Example Ltd", 256, {10}},
      {"a name that holds the separator", "WDC1234567", "a#*b#*c", 256, {10, 13, 16}},
      {"a name starting with it", "WDC1234567", "#*Example", 256, {10, 12}},
      {"an identifier that holds it", "AB#*CD123456", "Example Ltd", 256, {2, 12}},
      {"past the reach only the first", "WDC1234567", "abc#*de", 12, {10}},
      {"at the reach", "WDC1234567", "#*abcde", 12, {10, 12}},
      {"empty identifier and name", "", "", 256, {0}},
  };
  for (const Case& c : cases) {
    const std::string text = JoinIdentifierAndName(c.identifier, c.name);
    EXPECT_EQ(text, c.identifier + "#*" + c.name) << c.what;
    const std::vector<std::size_t> places = SeparatorPlaces(text, c.reach);
    EXPECT_THAT(places, ElementsAreArray(c.places)) << c.what;
    ASSERT_FALSE(places.empty()) << c.what;
    EXPECT_EQ(FirstSeparatorPlace(text), places.front()) << c.what;
    // The cut is made at the identifier's own length, not at the first place: AB#*CD123456 has its
    // first place at 2 but is cut at 12.
    EXPECT_EQ(IdentifierBefore(text, c.identifier.size()), c.identifier) << c.what;
    EXPECT_EQ(NameAfter(text, c.identifier.size()), c.name) << c.what;
  }
}

TEST(CodeText, WithoutASeparatorHasNoPlace) {
  // Both bytes occur here, in order but apart; only an adjacent pair counts.
  EXPECT_EQ(FirstSeparatorPlace("WDC1234567#Example*Ltd"), std::string::npos);
  EXPECT_TRUE(SeparatorPlaces("WDC1234567#Example*Ltd", 256).empty());
  EXPECT_TRUE(SeparatorEndsWith('#', '*'));
  EXPECT_FALSE(SeparatorEndsWith('*', '#'));
}

}  // namespace
}  // namespace mc
