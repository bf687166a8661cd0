/*
 * Turns a machine code back into its text in two stages: characters become bytes, then a key
 * stream is XORed off. Format faults are thrown by the first stage, before the second starts. The
 * second takes whatever bytes it gets, so a wrong key yields wrong text and no error. The alphabet
 * and the register step are the encoder's own, so changing either changes both directions
 * together.
 */
#include "machinecode/decrypt.h"

#include <array>

#include "text/hex.h"

namespace mc {

namespace {

constexpr int kNotInAlphabet = -1;

// One entry for each byte value, so a lookup needs no range check, provided the char is cast to
// unsigned char first: a negative char would index before the array.
constexpr std::array<int, 256> MakeAlphabetValues() {
  std::array<int, 256> values{};
  values.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kMachineCodeAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kMachineCodeAlphabet[i])] = static_cast<int>(i);
  }
  return values;
}

constexpr std::array<int, 256> kAlphabetValues = MakeAlphabetValues();

std::string Describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x21 && byte < 0x7F) return std::string("'") + c + "'";
  return "byte 0x" + HexDigits(byte, 2);
}

}  // namespace

int MachineCodeCharacterValue(char c) { return kAlphabetValues[static_cast<unsigned char>(c)]; }

std::string DecodeAndUnscramble(std::string_view code, std::uint16_t key) {
  return UnscrambleBytes(DecodeText(code), key);
}

std::string DecodeText(std::string_view code) {
  // The characters first: a stray one (a carriage return pasted along, a
  // quote) is named as what it is, not as the length it makes.
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (kAlphabetValues[static_cast<unsigned char>(code[i])] == kNotInAlphabet) {
      throw MachineCodeFormatError(Describe(code[i]) + " at position " + std::to_string(i + 1) +
                                       " is not a machine code character",
                                   i);
    }
  }
  // Once this length is ruled out, a last group has at least two characters, so byteCount below is
  // never 0.
  if (code.size() % 4 == 1) {
    throw MachineCodeFormatError("machine code length " + std::to_string(code.size()) +
                                     " leaves a single character in the last group",
                                 code.size() - 1);
  }
  std::string bytes;
  bytes.reserve(code.size() / 4 * 3 + 2);
  for (std::size_t start = 0; start < code.size(); start += 4) {
    const std::string_view group = code.substr(start, 4);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      // The loop at the top has rejected stray characters, so the -1 entry, which would set every
      // bit here, cannot turn up.
      v |= static_cast<std::uint32_t>(kAlphabetValues[static_cast<unsigned char>(group[i])])
           << (6 * i);
    }
    const std::size_t byteCount = group.size() - 1;  // 4 -> 3, 3 -> 2, 2 -> 1
    // Four characters fill exactly 24 bits, so only a short group can fail. "BD" is 1 + (3 << 6) =
    // 193 and gives one byte; "BE" is 1 + (4 << 6) = 257, needs a ninth bit and is refused.
    if (v >> (8 * byteCount) != 0) {
      throw MachineCodeFormatError("the last group \"" + std::string(group) +
                                       "\" has bits set beyond its " + std::to_string(byteCount) +
                                       " byte(s)",
                                   start + group.size() - 1);
    }
    for (std::size_t i = 0; i < byteCount; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  return bytes;
}

std::string UnscrambleBytes(std::string_view scrambled, std::uint16_t key) {
  return UnscrambleBytes(scrambled, key, BuildKeyStream());
}

std::string UnscrambleBytes(std::string_view scrambled, std::uint16_t key,
                            KeyStreamConstants constants) {
  std::string text(scrambled.size(), '\0');
  std::uint16_t r = key;
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(scrambled[i]);
    text[i] = static_cast<char>(c ^ (r >> 8));
    // The register takes the scrambled byte c, not the recovered text[i]; feeding it the text
    // would break every byte after the first.
    r = NextRegister(r, c, constants);
  }
  return text;
}

}  // namespace mc
