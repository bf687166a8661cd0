/*
 * Decodes UTF-8 strictly into code points, and tells of a single code point whether it is
 * invisible and what it is called. One constant table serves both questions through Find; the
 * names of full-width digits and letters are worked out from their place in the range instead.
 * CharacterLabel joins such a name to the U+ form.
 */
#include "text/characters.h"

#include <iterator>

#include "text/codepage.h"
#include "text/codepage_detail.h"

namespace mc {

namespace {

struct NamedCharacter {
  char32_t codePoint;
  std::string_view name;
  // Read by ShowsNothing alone; CharacterName gives the name whatever this says.
  bool showsNothing;
};

// Sorted by code point. The ones that show nothing are Unicode's white
// space outside ASCII and the zero-width characters.
constexpr NamedCharacter kNamedCharacters[] = {
    {0x0000, "NULL", true},
    {0x0009, "CHARACTER TABULATION", true},
    {0x000A, "LINE FEED", true},
    {0x000B, "LINE TABULATION", true},
    {0x000C, "FORM FEED", true},
    {0x000D, "CARRIAGE RETURN", true},
    {0x001B, "ESCAPE", true},
    {0x0020, "SPACE", true},
    {0x007F, "DELETE", true},
    {0x00A0, "NO-BREAK SPACE", true},
    {0x1680, "OGHAM SPACE MARK", true},
    {0x2000, "EN QUAD", true},
    {0x2001, "EM QUAD", true},
    {0x2002, "EN SPACE", true},
    {0x2003, "EM SPACE", true},
    {0x2004, "THREE-PER-EM SPACE", true},
    {0x2005, "FOUR-PER-EM SPACE", true},
    {0x2006, "SIX-PER-EM SPACE", true},
    {0x2007, "FIGURE SPACE", true},
    {0x2008, "PUNCTUATION SPACE", true},
    {0x2009, "THIN SPACE", true},
    {0x200A, "HAIR SPACE", true},
    {0x200B, "ZERO WIDTH SPACE", true},
    {0x200C, "ZERO WIDTH NON-JOINER", true},
    {0x200D, "ZERO WIDTH JOINER", true},
    {0x2028, "LINE SEPARATOR", true},
    {0x2029, "PARAGRAPH SEPARATOR", true},
    {0x202F, "NARROW NO-BREAK SPACE", true},
    {0x205F, "MEDIUM MATHEMATICAL SPACE", true},
    {0x2060, "WORD JOINER", true},
    {0x3000, "IDEOGRAPHIC SPACE", true},
    {0xFEFF, "ZERO WIDTH NO-BREAK SPACE", true},
};

// The comparison is strict, so a code point entered twice fails as well as one out of order.
constexpr bool SortedByCodePoint() {
  for (std::size_t i = 1; i < std::size(kNamedCharacters); ++i) {
    if (kNamedCharacters[i - 1].codePoint >= kNamedCharacters[i].codePoint) return false;
  }
  return true;
}
// Evaluated at compile time: a misplaced entry stops the build.
static_assert(SortedByCodePoint());

constexpr std::string_view kDigitNames[] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                            "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};

// Returns a pointer into the constant table, valid for the whole run, or nullptr for a code point
// without an entry. The search is linear and does not itself rely on the order.
const NamedCharacter* Find(char32_t codePoint) {
  for (const NamedCharacter& named : kNamedCharacters) {
    if (named.codePoint == codePoint) return &named;
  }
  return nullptr;
}

}  // namespace

std::optional<std::u32string> Utf8CodePoints(std::string_view utf8) {
  std::u32string codePoints;
  // Each code point takes at least one byte, so this is always enough.
  codePoints.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = codepage_detail::Utf8SequenceLength(lead);
    // Must come before the loop over the trail bytes, which would otherwise read past the end of a
    // cut sequence.
    if (length == 0 || i + length > utf8.size()) return std::nullopt;
    // The mask keeps the lead byte's payload. For E5 BC A0 it is 0x0F and leaves 5; the trail
    // bytes then add six bits each, giving 0x17C and 0x5F20.
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto trail = static_cast<unsigned char>(utf8[i + k]);
      if ((trail & 0xC0) != 0x80) return std::nullopt;
      codePoint = codePoint << 6 | (trail & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below the 0x800 that three bytes are for; ED A0 80 gives the
    // surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return std::nullopt;
    }
    codePoints.push_back(codePoint);
    i += length;
  }
  return codePoints;
}

bool ShowsNothing(char32_t codePoint) {
  // Covers the control characters that have no table entry, such as U+0001.
  if (codePoint <= 0x20 || codePoint == 0x7F) return true;
  if (codePoint < 0xA0) return false;
  const NamedCharacter* named = Find(codePoint);
  return named != nullptr && named->showsNothing;
}

std::string CharacterName(char32_t codePoint) {
  if (const NamedCharacter* named = Find(codePoint)) return std::string(named->name);
  if (codePoint >= 0xFF10 && codePoint <= 0xFF19) {
    // The offset in the range is the digit itself: U+FF15 gives index 5, "FIVE".
    return "FULLWIDTH DIGIT " + std::string(kDigitNames[codePoint - 0xFF10]);
  }
  if (codePoint >= 0xFF21 && codePoint <= 0xFF3A) {
    return "FULLWIDTH LATIN CAPITAL LETTER " +
           std::string(1, static_cast<char>('A' + codePoint - 0xFF21));
  }
  // Small letters are named by their capital, as Unicode names are written in capitals: U+FF43
  // ends in "C".
  if (codePoint >= 0xFF41 && codePoint <= 0xFF5A) {
    return "FULLWIDTH LATIN SMALL LETTER " +
           std::string(1, static_cast<char>('A' + codePoint - 0xFF41));
  }
  return {};
}

std::string CharacterLabel(char32_t codePoint) {
  const std::string name = CharacterName(codePoint);
  // An empty name means unknown here, so the label then stands without a trailing space.
  return name.empty() ? CodePointLabel(codePoint) : CodePointLabel(codePoint) + " " + name;
}

}  // namespace mc
