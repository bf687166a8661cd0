// The machine code: a 16-bit key-stream scramble of the identifier text,
// written in a 6-bit text encoding. The vendor's decoder reads this format,
// so it is kept bit for bit.
//
// The encoding uses the Base64 alphabet but is not Base64: each group of 3
// bytes is read as a little-endian number and written least significant
// 6 bits first, and a short last group gives 2 or 3 characters, no padding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mc {

// The register update r = ((r + c) * multiplier + addend) mod 65536.
struct KeyStreamConstants {
  std::uint16_t multiplier;
  std::uint16_t addend;
};

// The register after scrambled byte `c`. Unsigned 32-bit arithmetic keeps
// the low 16 bits without the signed overflow that int promotion would risk.
inline std::uint16_t NextRegister(std::uint16_t r, std::uint8_t c, KeyStreamConstants k) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(r + c) * k.multiplier + k.addend);
}

// The constants of this build (branding.cmake).
KeyStreamConstants BuildKeyStream();

inline constexpr std::string_view kMachineCodeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// EncodeBytes(ScrambleBytes(text, key)).
std::string ScrambleAndEncode(std::string_view text, std::uint16_t key);

// Same length as `text`; every byte is scrambled, however long the text.
std::string ScrambleBytes(std::string_view text, std::uint16_t key);
std::string ScrambleBytes(std::string_view text, std::uint16_t key, KeyStreamConstants constants);

// 4 characters per 3 bytes; a last group of 1 or 2 bytes gives 2 or 3.
std::string EncodeBytes(std::string_view bytes);

// One group of 1, 2 or 3 bytes as 2, 3 or 4 characters.
std::string EncodeTriplet(std::string_view group);

}  // namespace mc
