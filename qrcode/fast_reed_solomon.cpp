#include "qrcode/fast_reed_solomon.h"

#include <array>
#include <cassert>
#include <cstring>

namespace qr {

namespace {

// alpha^i for i = 0 .. 509 (doubled, so a sum of two logs needs no modulo)
// and the log of every non-zero element, for x^8 + x^4 + x^3 + x^2 + 1.
struct Tables {
  std::array<std::uint8_t, 512> exp{};
  std::array<int, 256> log{};
};

constexpr Tables MakeTables() {
  Tables t;
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    t.exp[i] = static_cast<std::uint8_t>(x);
    t.exp[i + 255] = static_cast<std::uint8_t>(x);
    t.log[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  t.exp[510] = t.exp[0];
  t.exp[511] = t.exp[1];
  return t;
}

constexpr Tables kTables = MakeTables();

// The logs of the generator's coefficients below its leading 1, highest
// power first, for each degree: product of (x + alpha^i), i < degree; -1
// stands for a zero coefficient.
struct Generators {
  std::array<std::array<int, kMaxEcPerBlock>, kMaxEcPerBlock + 1> logs{};
};

constexpr Generators MakeGenerators() {
  Generators g;
  for (int degree = 1; degree <= kMaxEcPerBlock; ++degree) {
    // Coefficients highest power first, leading 1 included.
    std::array<int, kMaxEcPerBlock + 1> poly{};
    poly[0] = 1;
    for (int i = 0; i < degree; ++i) {
      const int root = kTables.exp[i];
      // Times (x + root): each coefficient gains root times the one above it.
      for (int j = i + 1; j >= 1; --j) {
        const int above = poly[j - 1];
        poly[j] ^= above == 0 ? 0 : kTables.exp[kTables.log[above] + kTables.log[root]];
      }
      // poly[0] stays 1: the product is monic.
    }
    for (int j = 0; j < degree; ++j) g.logs[degree][j] = poly[j + 1] == 0 ? -1 : kTables.log[poly[j + 1]];
  }
  return g;
}

constexpr Generators kGenerators = MakeGenerators();

}  // namespace

void FastEcWords(const std::uint8_t* data, std::size_t dataCount, int ecCount, std::uint8_t* ec) {
  assert(ecCount >= 1 && ecCount <= kMaxEcPerBlock);
  const std::array<int, kMaxEcPerBlock>& generator = kGenerators.logs[ecCount];
  std::uint8_t remainder[kMaxEcPerBlock + 1] = {};
  for (std::size_t i = 0; i < dataCount; ++i) {
    const std::uint8_t factor = data[i] ^ remainder[0];
    std::memmove(remainder, remainder + 1, static_cast<std::size_t>(ecCount));
    remainder[ecCount - 1] = 0;
    if (factor == 0) continue;
    const int factorLog = kTables.log[factor];
    for (int j = 0; j < ecCount; ++j) {
      if (generator[j] >= 0) remainder[j] ^= kTables.exp[generator[j] + factorLog];
    }
  }
  std::memcpy(ec, remainder, static_cast<std::size_t>(ecCount));
}

}  // namespace qr
