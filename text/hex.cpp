/*
 * Turns numbers and byte strings into hexadecimal text and back. HexOfBytes passes each byte
 * through HexDigits, while BytesOfHex reads pairs through DigitValue and gives up at the first bad
 * one.
 */
#include "text/hex.h"

#include <algorithm>

namespace mc {

std::string HexDigits(std::uint64_t value, int digits, HexCase letters) {
  const char* alphabet = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  // Digits come out lowest first, so 0x1A builds "A1"; padding therefore goes at the end, before
  // the reversal. Testing after the body gives zero its one digit.
  do {
    text += alphabet[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits)
    text.append(static_cast<std::size_t>(digits) - text.size(), '0');
  std::reverse(text.begin(), text.end());
  return text;
}

std::string HexOfBytes(std::string_view bytes, HexCase letters) {
  std::string text;
  text.reserve(bytes.size() * 2);
  // Without the cast, a negative char would sign-extend to sixteen digits.
  for (const char byte : bytes) text += HexDigits(static_cast<unsigned char>(byte), 2, letters);
  return text;
}

namespace {

int DigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> BytesOfHex(std::string_view digits) {
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = DigitValue(digits[i]);
    const int low = DigitValue(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

}  // namespace mc
