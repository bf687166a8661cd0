/*
 * Checks that decoding and unscrambling undo the encoder, by round trips through that encoder and
 * against fixed texts. Round trips alone would pass if both directions shared an error, so the
 * fixed cases pin each half on its own. The last test pins where and how malformed text is
 * refused.
 */
#include "machinecode/decrypt.h"

#include <gtest/gtest.h>

#include "branding.h"
#include "machinecode/encrypt.h"

namespace mc {
namespace {

TEST(DecodeAndUnscramble, GivesBackEveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Lengths run 0, 37, 74 up to 222; as 37 is 3 * 12 + 1, they end in a full group, one byte and
  // two bytes in turn.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string text = all.substr(all.size() - length);
    for (std::uint16_t key : {std::uint16_t{0}, std::uint16_t{0xFFFF}, MachineCodeKey}) {
      EXPECT_EQ(DecodeAndUnscramble(ScrambleAndEncode(text, key), key), text)
          << length << " bytes, key " << key;
    }
  }
}

TEST(DecodeAndUnscramble, UndoesAnInputBeyond65535Bytes) {
  std::string text(70001, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 251);
  EXPECT_EQ(DecodeAndUnscramble(ScrambleAndEncode(text, MachineCodeKey), MachineCodeKey), text);
}

TEST(DecodeText, UndoesTheEncodingExamples) {
  EXPECT_EQ(DecodeText("hJ2YkB"), "\x61\x62\x63\x64");
  EXPECT_EQ(DecodeText("//P"), "\xFF\xFF");
  EXPECT_EQ(DecodeText("/D"), "\xFF");
  EXPECT_EQ(DecodeText(""), "");
}

TEST(UnscrambleBytes, RunsTheRegisterOverTheScrambledBytes) {
  // The register is fed the scrambled byte, not the recovered one: 0x53 ^ 0x12 gives 0x41, then
  // (0x1234 + 0x53) * 3 + 7 = 0x379C, and 0x75 ^ 0x37 gives 0x42.
  EXPECT_EQ(UnscrambleBytes("\x53\x75\xEB", 0x1234, {3, 7}), "ABC");
}

TEST(DecodeText, RejectsWhatNoEncoderWrites) {
  struct Case {
    std::string code;
    // Counted from 0, while the message counts from 1: the '=' in hJ2Y= has position 4 here and 5
    // in the text.
    std::size_t position;
    std::string message;
  } cases[] = {
      {"hJ2YA", 4, "length 5"},  // 4k + 1 characters
      {"h", 0, "length 1"},
      // A stray character is named before the length it makes.
      {"hJ2Y=", 4, "'=' at position 5"},
      {"hJ2YkB\r", 6, "byte 0x0D at position 7"},
      {"hJ-Y", 2, "'-' at position 3"},  // outside the alphabet
      {"hJ2Y kB", 4, "byte 0x20 at position 5"},
      {"hJ2Y\xC3\xA9", 4, "byte 0xC3"},
      {"hE", 1, "bits set"},   // one byte, second char > D
      {"hJQ", 2, "bits set"},  // two bytes, third char > P
      {"////hJQ", 6, "bits set"},
  };
  for (const Case& c : cases) {
    try {
      DecodeText(c.code);
      ADD_FAILURE() << c.code << " was decoded";
    } catch (const MachineCodeFormatError& e) {
      EXPECT_EQ(e.position(), c.position) << c.code;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.code << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace mc
