// GF(2^m) arithmetic and polynomials over it, for the Reed-Solomon blocks.
// A field owns every polynomial made over it, from creation to the field's
// end, so operations may hand back an operand or the zero polynomial, and
// results are shared without copies. Operations that have no result (mixed
// fields, negative degrees, an absent operand) give nullptr.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qr {

using TIntegerArray = std::vector<std::int32_t>;

// The power and log tables of GF(size) for a primitive polynomial of
// degree m, size = 2^m. powers[i] is alpha^i for i = 0 .. 2 * (size - 1):
// past size - 1 the powers repeat, so a sum of two logs indexes the table
// without a modulo. logs[alpha^i] is i for i = 0 .. size - 2; logs[0] is 0
// and means nothing. `logs` must come in zeroed.
constexpr void FillFieldTables(std::int32_t primitivePoly, std::int32_t size,
                               std::span<std::int32_t> powers, std::span<std::int32_t> logs) {
  const auto n = static_cast<std::size_t>(size);
  std::int32_t x = 1;
  for (std::size_t i = 0; i < n; ++i) {
    powers[i] = x;
    x <<= 1;
    if (x >= size) x = (x ^ primitivePoly) & (size - 1);
  }
  for (std::size_t i = n; i <= 2 * (n - 1); ++i) powers[i] = powers[i - (n - 1)];
  // Up to size - 2 only: alpha^(size - 1) is 1 again, whose log stays 0.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    logs[static_cast<std::size_t>(powers[i])] = static_cast<std::int32_t>(i);
  }
}

// The field of QR code (ISO/IEC 18004): GF(256) with x^8 + x^4 + x^3 + x^2 + 1,
// generator roots from alpha^0. Its tables exist once, compiled in; every
// field object of that polynomial and size reads them.
inline constexpr std::int32_t kQrCodePrimitivePoly = 0x11D;
inline constexpr std::int32_t kQrCodeFieldSize = 256;
inline constexpr std::int32_t kQrCodeRootOffset = 0;

struct TQrCodeFieldTables {
  std::array<std::int32_t, 2 * kQrCodeFieldSize - 1> powers{};
  std::array<std::int32_t, kQrCodeFieldSize> logs{};
};

inline constexpr TQrCodeFieldTables kQrCodeFieldTables = [] {
  TQrCodeFieldTables tables;
  FillFieldTables(kQrCodePrimitivePoly, kQrCodeFieldSize, tables.powers, tables.logs);
  return tables;
}();

class TGenericGFPoly;
using TGenericGFPolyArray = std::vector<TGenericGFPoly*>;

class TGenericGF {
 public:
  // size: a power of two from 2 on; primitivePoly: a primitive polynomial
  // of that degree, its x^m term included. The tables are built on first
  // use, except those of the QR code field's polynomial and size, which
  // are compiled in.
  TGenericGF(std::int32_t primitivePoly, std::int32_t size, std::int32_t rootOffset);
  ~TGenericGF();
  TGenericGF(const TGenericGF&) = delete;
  TGenericGF& operator=(const TGenericGF&) = delete;

  // GF(256) with x^8 + x^4 + x^3 + x^2 + 1 (0x11D), roots from alpha^0.
  static std::unique_ptr<TGenericGF> CreateQrCodeField();
  bool IsQrCodeField() const {
    return powers_ == kQrCodeFieldTables.powers.data() && rootOffset_ == kQrCodeRootOffset;
  }

  std::int32_t FieldSize() const { return fieldSize_; }
  // i from 0 to FieldSize() - 1.
  std::int32_t AlphaPower(std::int32_t i) {
    assert(i >= 0 && i < fieldSize_);
    return PowerTable()[static_cast<std::size_t>(i)];
  }
  std::int32_t RootOffset() const { return rootOffset_; }
  TGenericGFPoly* ZeroPoly();
  static std::int32_t FieldAdd(std::int32_t a, std::int32_t b) { return a ^ b; }
  std::int32_t FieldMul(std::int32_t a, std::int32_t b);
  // 0 for 0: the formula alone would give 1 there.
  std::int32_t MulInverse(std::int32_t a);
  // coefficient * x^degree; nullptr for a negative degree.
  TGenericGFPoly* MakeMonomial(std::int32_t degree, std::int32_t coefficient);

  // Makes a polynomial that this field owns.
  TGenericGFPoly* NewPoly(TIntegerArray coefficients);

  // The tables themselves, for loops that multiply by logs (see
  // FillFieldTables): 2 * FieldSize() - 1 powers, FieldSize() logs.
  std::span<const std::int32_t> PowerTable() {
    if (powers_ == nullptr) BuildTables();
    return {powers_, static_cast<std::size_t>(2 * fieldSize_ - 1)};
  }
  std::span<const std::int32_t> LogTable() {
    if (logs_ == nullptr) BuildTables();
    return {logs_, static_cast<std::size_t>(fieldSize_)};
  }

 private:
  void BuildTables();

  std::int32_t fieldSize_;
  std::int32_t primitivePoly_;
  std::int32_t rootOffset_;
  // The QR code field's compiled-in tables, or ownPowers_ and ownLogs_
  // once built; null before.
  const std::int32_t* powers_ = nullptr;
  const std::int32_t* logs_ = nullptr;
  TIntegerArray ownPowers_;
  TIntegerArray ownLogs_;
  TGenericGFPoly* zeroPoly_ = nullptr;  // made on first use
  std::vector<std::unique_ptr<TGenericGFPoly>> ownedPolys_;
};

class TGenericGFPoly {
 public:
  // Use TGenericGF::NewPoly: the field owns its polynomials. Leading zeros
  // are dropped; all zeros make the terms [0].
  TGenericGFPoly(TGenericGF& field, TIntegerArray coefficients);

  TGenericGF& OwnerField() const { return *field_; }
  // Highest power first.
  const TIntegerArray& Terms() const { return terms_; }
  std::int32_t TopPower() const { return static_cast<std::int32_t>(terms_.size()) - 1; }
  std::int32_t TermAt(std::int32_t k) const {
    return terms_[static_cast<std::size_t>(TopPower() - k)];
  }
  bool IsNullPoly() const { return terms_[0] == 0; }

  TGenericGFPoly* PolyAdd(TGenericGFPoly* other);
  TGenericGFPoly* PolyMul(TGenericGFPoly* other);
  TGenericGFPoly* PolyMulTerm(std::int32_t degree, std::int32_t coefficient);
  // [quotient, remainder]; empty for mixed fields or a zero divisor.
  TGenericGFPolyArray PolyDivMod(TGenericGFPoly* divisor);

 private:
  TGenericGF* field_;
  TIntegerArray terms_;
};

}  // namespace qr
