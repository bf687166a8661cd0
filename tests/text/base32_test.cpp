/*
 * Checks the base32 encoder and decoder against each other and against fixed pairs. Generated byte
 * strings go out and back, known texts pin the alphabet and the bit order, loosely typed symbols
 * are read, and malformed ones must give nullopt. Each case stands alone, since the two functions
 * keep no state between calls.
 */
#include "text/base32.h"

#include <gtest/gtest.h>

namespace mc {
namespace {

using namespace std::string_literals;

TEST(CrockfordBase32, RoundTripsEveryLengthWithTheSymbolsItNeeds) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string bytes;
    // The cast keeps the low 8 bits, so the first byte depends on the length and the next ones
    // step by 37: length 3 gives 0x2F, 0x54, 0x79.
    for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 37 + length * 101);
    const std::string symbols = ToCrockfordBase32(bytes);
    // The ceiling of 8 n / 5 in integers: 1 byte gives 12 / 5 = 2 symbols, 5 bytes give 44 / 5 =
    // 8.
    EXPECT_EQ(symbols.size(), (length * 8 + 4) / 5) << length;
    EXPECT_EQ(FromCrockfordBase32(symbols), bytes) << length;
  }
}

TEST(CrockfordBase32, WritesTheKnownSymbols) {
  struct Case {
    // 0xFF shows the filling: 11111 and 111 become 31 and, with two zero bits added, 28, which are
    // Z and W. The s suffix keeps NUL bytes that a plain literal would end at.
    std::string bytes, symbols;
  } cases[] = {
      {"", ""},
      {"\xFF", "ZW"},
      {"\x00"s, "00"},
      {"f", "CR"},
      {"\x08", "10"},
      {"\x01\x23\x45\x67\x89", "04HMASW9"},
      {"\xFF\xFF\xFF\xFF\xFF", "ZZZZZZZZ"},
      {"\x00\x00\x00\x00\x00\x00"s, "0000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToCrockfordBase32(c.bytes), c.symbols) << c.symbols;
    EXPECT_EQ(FromCrockfordBase32(c.symbols), c.bytes) << c.symbols;
  }
}

TEST(CrockfordBase32, ReadsWhatPeopleType) {
  struct Case {
    std::string typed, bytes;
  } cases[] = {
      {"04hmasw9", "\x01\x23\x45\x67\x89"},
      {"O4HMASW9", "\x01\x23\x45\x67\x89"},
      {"o4HmAsW9", "\x01\x23\x45\x67\x89"},
      {"I0", "\x08"}, {"i0", "\x08"}, {"L0", "\x08"}, {"l0", "\x08"},
      {"zw", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FromCrockfordBase32(c.typed), c.bytes) << c.typed;
}

TEST(CrockfordBase32, RefusesSymbolsOutsideTheAlphabetAndBitsPastTheBytes) {
  // "ZW0" holds 15 bits, so 7 are left after one byte, enough for a whole symbol. 0x80 is the
  // first code past the decoder's table of 128 values.
  const std::string refused[] = {
      "ZZ",        // the two bits past 0xFF are not zero
      "ZX",        // one of them
      "Z",         // five bits, no byte
      "ZW0",       // a symbol no byte needed, even a zero one
      "ZU", "Uw",  // U is none of the symbols
      "Z-", "Z W", "Z*", "Z\xC3\xBC", "Z\x00"s, "\x80Z",
  };
  for (const std::string& symbols : refused) EXPECT_EQ(FromCrockfordBase32(symbols), std::nullopt) << symbols;
}

}  // namespace
}  // namespace mc
