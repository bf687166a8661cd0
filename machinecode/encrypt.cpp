/*
 * Scrambles a text with a 16-bit register and writes the result as printable characters, three
 * bytes to a group. The scramble keeps the length, and the encoding adds one character to each
 * group. Overloads without constants use those of the build.
 */
#include "machinecode/encrypt.h"

#include <cassert>

#include "branding.h"

namespace mc {

KeyStreamConstants BuildKeyStream() { return {KeyStreamMultiplier, KeyStreamAddend}; }

std::string ScrambleAndEncode(std::string_view text, std::uint16_t key) {
  return EncodeBytes(ScrambleBytes(text, key));
}

std::string ScrambleBytes(std::string_view text, std::uint16_t key) {
  return ScrambleBytes(text, key, BuildKeyStream());
}

std::string ScrambleBytes(std::string_view text, std::uint16_t key, KeyStreamConstants constants) {
  std::string scrambled(text.size(), '\0');
  std::uint16_t r = key;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the register's high byte masks the text; the low byte acts through the next update.
    const auto c = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ (r >> 8));
    scrambled[i] = static_cast<char>(c);
    // The register is fed the scrambled byte, so the receiver can run it too.
    r = NextRegister(r, c, constants);
  }
  return scrambled;
}

std::string EncodeBytes(std::string_view bytes) {
  std::string encoded;
  encoded.reserve(bytes.size() / 3 * 4 + 3);
  // substr stops at the end of the input, so the last group may hold one or two bytes.
  for (std::size_t i = 0; i < bytes.size(); i += 3) encoded += EncodeTriplet(bytes.substr(i, 3));
  return encoded;
}

std::string EncodeTriplet(std::string_view group) {
  assert(!group.empty() && group.size() <= 3);
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(group[i])) << (8 * i);
  }
  std::string characters(group.size() + 1, '\0');
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // The single byte 193 gives 193 & 63 = 1, "B", then 193 >> 6 = 3, "D".
    characters[i] = kMachineCodeAlphabet[(v >> (6 * i)) & 63];
  }
  return characters;
}

}  // namespace mc
