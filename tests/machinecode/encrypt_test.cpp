#include "machinecode/encrypt.h"

#include <gtest/gtest.h>

#include "branding.h"

namespace mc {
namespace {

using namespace std::string_literals;

TEST(EncodeBytes, WritesLeastSignificantBitsFirstWithoutPadding) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"\x61", "hB"},
      {"\x61\x62", "hJG"},
      {"\x61\x62\x63", "hJ2Y"},
      {"\x61\x62\x63\x64", "hJ2YkB"},
      {"\x00"s, "AA"},
      {"\xFF", "/D"},
      {"\xFF\xFF", "//P"},
      {"\xFF\xFF\xFF", "////"},
      // Each 6-bit value once: 0x000000 and the value whose characters are
      // alphabet entries 52..55 ("0123"), i.e. v = 52 | 53<<6 | 54<<12 | 55<<18.
      {"\x00\x00\x00"s, "AAAA"},
      {"\x74\x6D\xDF", "0123"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeBytes(c.bytes), c.text) << c.text;
}

TEST(EncodeBytes, LengthFollowsTheGroups) {
  const std::size_t expected[] = {0, 2, 3, 4, 6, 7, 8, 10};
  for (std::size_t n = 0; n < std::size(expected); ++n) {
    EXPECT_EQ(EncodeBytes(std::string(n, 'x')).size(), expected[n]) << n << " bytes";
  }
}

TEST(EncodeTriplet, ShortGroupsUseOnlyTheLowValuesOfTheirLastCharacter) {
  // One byte: the second character carries 2 bits (A..D); two bytes: the
  // third carries 4 bits (A..P).
  for (int b = 0; b < 256; ++b) {
    const std::string one = EncodeTriplet(std::string(1, static_cast<char>(b)));
    ASSERT_EQ(one.size(), 2u);
    EXPECT_LE(one[1], 'D');
    const std::string two = EncodeTriplet(std::string(2, static_cast<char>(b)));
    ASSERT_EQ(two.size(), 3u);
    EXPECT_LE(two[2], 'P');
  }
}

TEST(ScrambleBytes, MatchesHandComputedRegisterRuns) {
  // multiplier 3, addend 7, key 0x1234:
  //   c0 = 0x41 ^ 0x12 = 0x53; r = (0x1234 + 0x53) * 3 + 7 = 0x379C
  //   c1 = 0x42 ^ 0x37 = 0x75; r = (0x379C + 0x75) * 3 + 7 = 0xA83A
  //   c2 = 0x43 ^ 0xA8 = 0xEB
  EXPECT_EQ(ScrambleBytes("ABC", 0x1234, {3, 7}), "\x53\x75\xEB");
  // All 0xFFFF: every step wraps the register (r + c overflows 16 bits and
  // the product 32 bits) and r stays at 0xFF01, then 0xFFFF.
  EXPECT_EQ(ScrambleBytes("\0\0\0"s, 0xFFFF, {0xFFFF, 0xFFFF}), "\xFF\xFF\xFF");
}

TEST(ScrambleBytes, KeepsLengthAndStartsWithTheKeysHighByte) {
  const std::string text = "36A92187BAE3BEBB_0A1B2C3D4E5F#*张三科技";
  const std::string scrambled = ScrambleBytes(text, MachineCodeKey);
  ASSERT_EQ(scrambled.size(), text.size());
  EXPECT_EQ(static_cast<unsigned char>(scrambled[0]),
            static_cast<unsigned char>(text[0]) ^ (MachineCodeKey >> 8));
  EXPECT_EQ(ScrambleBytes(text, MachineCodeKey), scrambled);
  EXPECT_EQ(ScrambleBytes("", MachineCodeKey), "");
}

TEST(ScrambleBytes, AChangedByteChangesItsPlaceAndWhatFollowsOnly) {
  const std::string text(64, 'a');
  std::string changed = text;
  changed[20] = 'b';
  const std::string a = ScrambleBytes(text, MachineCodeKey);
  const std::string b = ScrambleBytes(changed, MachineCodeKey);
  EXPECT_EQ(a.substr(0, 20), b.substr(0, 20));
  EXPECT_NE(a[20], b[20]);
  int differing = 0;
  for (std::size_t i = 21; i < a.size(); ++i) differing += a[i] != b[i];
  EXPECT_GT(differing, 30);  // the register carries the change on
}

TEST(ScrambleBytes, ScramblesEveryByteOfAnInputBeyond65535Bytes) {
  const std::size_t size = 70000;
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7);
  const std::string scrambled = ScrambleBytes(text, MachineCodeKey);
  ASSERT_EQ(scrambled.size(), size);
  // The register does not stop at 65535: a prefix scrambles as the start of
  // the whole, and the tail is not left as it was.
  EXPECT_EQ(ScrambleBytes(text.substr(0, 65535), MachineCodeKey), scrambled.substr(0, 65535));
  int unchanged = 0;
  for (std::size_t i = 65535; i < size; ++i) unchanged += text[i] == scrambled[i];
  EXPECT_LT(unchanged, 200);  // about 1 in 256 by chance
  EXPECT_EQ(ScrambleAndEncode(text, MachineCodeKey).size(), size / 3 * 4 + 2);  // 70000 = 3k + 1
}

TEST(ScrambleAndEncode, IsTheEncodingOfTheScramble) {
  const std::string text = "0A1B2C3D4E5F06A#*abcde";
  EXPECT_EQ(ScrambleAndEncode(text, 0x1234), EncodeBytes(ScrambleBytes(text, 0x1234)));
  EXPECT_EQ(ScrambleAndEncode("", MachineCodeKey), "");
}

}  // namespace
}  // namespace mc
