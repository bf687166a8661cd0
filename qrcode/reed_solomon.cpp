#include "qrcode/reed_solomon.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <span>

namespace qr {

namespace {

using TGeneratorLogs = std::array<std::int32_t, TReedSolomonEncoder::kCompiledGeneratorDegree>;

// For the QR code field and each degree d up to the compiled one: the logs
// of the generator's coefficients below its leading 1, highest power
// first, -1 standing for a zero coefficient. The shift register multiplies
// by them without ever forming a polynomial.
constexpr auto kQrCodeGenerators = [] {
  constexpr std::int32_t kMaxDegree = TReedSolomonEncoder::kCompiledGeneratorDegree;
  const auto& powers = kQrCodeFieldTables.powers;
  const auto& logs = kQrCodeFieldTables.logs;
  const auto multiply = [&](std::int32_t a, std::int32_t b) {
    return a == 0 || b == 0 ? 0
                            : powers[static_cast<std::size_t>(logs[static_cast<std::size_t>(a)] +
                                                              logs[static_cast<std::size_t>(b)])];
  };
  std::array<TGeneratorLogs, kMaxDegree + 1> generators{};
  for (std::int32_t degree = 0; degree <= kMaxDegree; ++degree) {
    // Coefficients highest power first, the leading 1 at index 0.
    std::array<std::int32_t, kMaxDegree + 1> poly{};
    poly[0] = 1;
    for (std::int32_t i = 0; i < degree; ++i) {
      const std::int32_t root = powers[static_cast<std::size_t>(i + kQrCodeRootOffset)];
      // Times (x + root): each coefficient gains root times the one above it.
      for (auto j = static_cast<std::size_t>(i) + 1; j >= 1; --j) {
        poly[j] ^= multiply(poly[j - 1], root);
      }
    }
    for (std::size_t j = 0; j < static_cast<std::size_t>(degree); ++j) {
      generators[static_cast<std::size_t>(degree)][j] =
          poly[j + 1] == 0 ? -1 : logs[static_cast<std::size_t>(poly[j + 1])];
    }
  }
  return generators;
}();

static_assert(
    [] {
      for (std::size_t degree = 0; degree < kQrCodeGenerators.size(); ++degree) {
        for (std::size_t j = 0; j < degree; ++j) {
          if (kQrCodeGenerators[degree][j] < 0) return false;
        }
      }
      return true;
    }(),
    "no QR code generator has a zero coefficient: the register's quick loop serves them all");

}  // namespace

TReedSolomonEncoder::TReedSolomonEncoder(TGenericGF& field) : codeField_(field) {}

TGenericGFPoly* TReedSolomonEncoder::GeneratorOfDegree(std::int32_t degree) {
  assert(degree >= 0);
  if (generatorCache_.empty()) generatorCache_.push_back(codeField_.NewPoly({1}));
  for (auto k = static_cast<std::int32_t>(generatorCache_.size()); k <= degree; ++k) {
    TGenericGFPoly* factor =
        codeField_.NewPoly({1, codeField_.AlphaPower(k - 1 + codeField_.RootOffset())});
    generatorCache_.push_back(generatorCache_.back()->PolyMul(factor));
  }
  return generatorCache_[static_cast<std::size_t>(degree)];
}

void TReedSolomonEncoder::FillEcWords(TIntegerArray& words, std::int32_t ecCount) {
  if (ecCount <= 0) return;
  const auto dataCount = static_cast<std::int32_t>(words.size()) - ecCount;
  if (dataCount <= 0) return;
  const std::span<const std::int32_t> powers = codeField_.PowerTable();
  const std::span<const std::int32_t> logs = codeField_.LogTable();
  const auto ec = static_cast<std::size_t>(ecCount);

  // The generator's coefficients below its leading 1 as logs, -1 for 0:
  // compiled in for the QR code field, else taken from the polynomial.
  std::span<const std::int32_t> generator;
  TIntegerArray ownGenerator;
  if (codeField_.IsQrCodeField() && ecCount <= kCompiledGeneratorDegree) {
    generator = std::span(kQrCodeGenerators[ec]).first(ec);
  } else {
    const TIntegerArray& terms = GeneratorOfDegree(ecCount)->Terms();
    ownGenerator.resize(ec);
    for (std::size_t j = 0; j < ec; ++j) {
      ownGenerator[j] = terms[j + 1] == 0 ? -1 : logs[static_cast<std::size_t>(terms[j + 1])];
    }
    generator = ownGenerator;
  }

  // Division by the monic generator as a shift register: the register holds
  // the remainder so far, highest power first; each data word, added to the
  // coefficient that leaves it, gives the multiple of the generator to take
  // off. The register ends as the remainder, zeros in front included.
  std::int32_t* const remainder = words.data() + dataCount;
  std::fill(remainder, remainder + ec, 0);
  const std::int32_t* const power = powers.data();
  const std::int32_t* const g = generator.data();
  // A zero coefficient, which other fields' generators may have, adds nothing.
  const bool zeroCoefficients =
      std::find(generator.begin(), generator.end(), -1) != generator.end();
  for (std::int32_t i = 0; i < dataCount; ++i) {
    const std::int32_t word = words[static_cast<std::size_t>(i)];
    assert(word >= 0 && word < codeField_.FieldSize());
    const std::int32_t factor = word ^ remainder[0];
    if (factor == 0) {
      std::copy(remainder + 1, remainder + ec, remainder);
      remainder[ec - 1] = 0;
      continue;
    }
    const std::int32_t f = logs[static_cast<std::size_t>(factor)];
    if (!zeroCoefficients) {
      for (std::size_t j = 0; j + 1 < ec; ++j) remainder[j] = remainder[j + 1] ^ power[g[j] + f];
      remainder[ec - 1] = power[g[ec - 1] + f];
    } else {
      for (std::size_t j = 0; j + 1 < ec; ++j) {
        remainder[j] = remainder[j + 1] ^ (g[j] < 0 ? 0 : power[g[j] + f]);
      }
      remainder[ec - 1] = g[ec - 1] < 0 ? 0 : power[g[ec - 1] + f];
    }
  }
}

}  // namespace qr
