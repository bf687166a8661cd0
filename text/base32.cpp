#include "text/base32.h"

#include <array>
#include <cstdint>

namespace mc {

namespace {

constexpr std::string_view kSymbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
static_assert(kSymbols.size() == 32);

constexpr int kNoSymbol = -1;

// The value of each ASCII character as a symbol, kNoSymbol for the others:
// either case, and the letters people type for the digits they resemble.
constexpr std::array<int, 128> kValues = [] {
  std::array<int, 128> values{};
  values.fill(kNoSymbol);
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    const char symbol = kSymbols[i];
    values[static_cast<unsigned char>(symbol)] = static_cast<int>(i);
    if (symbol >= 'A' && symbol <= 'Z') values[static_cast<unsigned char>(symbol - 'A' + 'a')] = static_cast<int>(i);
  }
  for (const char zero : {'O', 'o'}) values[static_cast<unsigned char>(zero)] = 0;
  for (const char one : {'I', 'i', 'L', 'l'}) values[static_cast<unsigned char>(one)] = 1;
  return values;
}();

}  // namespace

std::string ToCrockfordBase32(std::string_view bytes) {
  std::string symbols;
  symbols.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char byte : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(byte);
    held += 8;
    while (held >= 5) {
      held -= 5;
      symbols += kSymbols[(bits >> held) & 31];
    }
    bits &= (1u << held) - 1;
  }
  if (held > 0) symbols += kSymbols[(bits << (5 - held)) & 31];
  return symbols;
}

bool IsCrockfordSymbol(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < kValues.size() && kValues[code] != kNoSymbol;
}

std::optional<std::string> FromCrockfordBase32(std::string_view symbols) {
  std::string bytes;
  bytes.reserve(symbols.size() * 5 / 8);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char symbol : symbols) {
    if (!IsCrockfordSymbol(symbol)) return std::nullopt;
    bits = (bits << 5) | static_cast<std::uint32_t>(kValues[static_cast<unsigned char>(symbol)]);
    held += 5;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>((bits >> held) & 0xFF);
      bits &= (1u << held) - 1;
    }
  }
  // What is left fills the last symbol: fewer than 5 bits, all zero. Five
  // or more are a whole symbol that no byte needed.
  if (held >= 5 || bits != 0) return std::nullopt;
  return bytes;
}

}  // namespace mc
