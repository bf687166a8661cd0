// GF(2^m) arithmetic and polynomials over it, for the Reed-Solomon blocks.
// A field owns every polynomial made over it, from creation to the field's
// end, so operations may hand back an operand or the zero polynomial, and
// results are shared without copies. Operations that have no result (mixed
// fields, negative degrees, an absent operand) give nullptr.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qr {

using TIntegerArray = std::vector<std::int32_t>;

class TGenericGFPoly;
using TGenericGFPolyArray = std::vector<TGenericGFPoly*>;

class TGenericGF {
 public:
  // The tables are built on first use.
  TGenericGF(std::int32_t primitivePoly, std::int32_t size, std::int32_t rootOffset);
  ~TGenericGF();
  TGenericGF(const TGenericGF&) = delete;
  TGenericGF& operator=(const TGenericGF&) = delete;

  // GF(256) with x^8 + x^4 + x^3 + x^2 + 1 (0x11D), roots from alpha^0.
  static std::unique_ptr<TGenericGF> CreateQrCodeField();

  std::int32_t AlphaPower(std::int32_t i);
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
  std::size_t OwnedPolyCount() const { return ownedPolys_.size(); }

 private:
  void BuildTables();

  std::int32_t fieldSize_;
  std::int32_t primitivePoly_;
  std::int32_t rootOffset_;
  TIntegerArray alphaPowers_;
  TIntegerArray alphaLogs_;
  TGenericGFPoly* zeroPoly_ = nullptr;
  bool tablesBuilt_ = false;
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
  std::int32_t TermAt(std::int32_t k) const { return terms_[TopPower() - k]; }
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
