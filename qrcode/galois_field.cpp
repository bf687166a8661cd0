/*
 * Arithmetic in a finite field whose size is a power of two, and on polynomials over it, as
 * Reed-Solomon coding needs. Elements multiply by adding their logarithms and looking up the
 * power; they add by XOR, which is also subtraction. The QR code field points at tables compiled
 * in, while other fields fill their own in BuildTables. Polynomials hold their coefficients
 * highest power first, and operations leave their operands unchanged. What they create goes
 * through NewPoly into the field's ownership, so the raw pointers handed out are valid only while
 * the field lives.
 */
#include "qrcode/galois_field.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace qr {

TGenericGF::TGenericGF(std::int32_t primitivePoly, std::int32_t size, std::int32_t rootOffset)
    : fieldSize_(size), primitivePoly_(primitivePoly), rootOffset_(rootOffset) {
  assert(size >= 2 && (size & (size - 1)) == 0);
  // The polynomial's top bit must be the one worth the field size: for 256 elements it lies from
  // 256 to 511.
  assert(primitivePoly >= size && primitivePoly < 2 * size);
  // The tables depend on the polynomial and the size only.
  if (primitivePoly == kQrCodePrimitivePoly && size == kQrCodeFieldSize) {
    powers_ = kQrCodeFieldTables.powers.data();
    logs_ = kQrCodeFieldTables.logs.data();
  }
}

TGenericGF::~TGenericGF() = default;

std::unique_ptr<TGenericGF> TGenericGF::CreateQrCodeField() {
  return std::make_unique<TGenericGF>(kQrCodePrimitivePoly, kQrCodeFieldSize, kQrCodeRootOffset);
}

void TGenericGF::BuildTables() {
  if (powers_ != nullptr) return;
  // Two logs add up to at most 2 * (FieldSize - 2), so a product's index stays inside the table
  // without a modulo: at most 508 of 511 entries for 256 elements.
  ownPowers_.assign(static_cast<std::size_t>(2 * fieldSize_ - 1), 0);
  ownLogs_.assign(static_cast<std::size_t>(fieldSize_), 0);
  FillFieldTables(primitivePoly_, fieldSize_, ownPowers_, ownLogs_);
  // A primitive polynomial comes back to 1 after FieldSize - 1 steps; the
  // powers past that point repeat from there.
  assert(ownPowers_[static_cast<std::size_t>(fieldSize_ - 1)] == 1);
  powers_ = ownPowers_.data();
  logs_ = ownLogs_.data();
}

TGenericGFPoly* TGenericGF::ZeroPoly() {
  if (zeroPoly_ == nullptr) zeroPoly_ = NewPoly({0});
  return zeroPoly_;
}

// Zero has no logarithm and is handled first. In the QR code field 2 * 4 adds logs 1 and 2, and
// power 3 is 8.
std::int32_t TGenericGF::FieldMul(std::int32_t a, std::int32_t b) {
  assert(a >= 0 && a < fieldSize_ && b >= 0 && b < fieldSize_);
  if (a == 0 || b == 0) return 0;
  const std::span<const std::int32_t> logs = LogTable();
  return PowerTable()[static_cast<std::size_t>(logs[static_cast<std::size_t>(a)] +
                                               logs[static_cast<std::size_t>(b)])];
}

std::int32_t TGenericGF::MulInverse(std::int32_t a) {
  assert(a >= 0 && a < fieldSize_);
  if (a == 0) return 0;
  const std::int32_t log = LogTable()[static_cast<std::size_t>(a)];
  // For a = 1 the log is 0 and the index FieldSize - 1, where the powers have come round to 1
  // again.
  return PowerTable()[static_cast<std::size_t>(fieldSize_ - 1 - log)];
}

TGenericGFPoly* TGenericGF::MakeMonomial(std::int32_t degree, std::int32_t coefficient) {
  if (degree < 0) return nullptr;
  if (coefficient == 0) return ZeroPoly();
  TIntegerArray terms(static_cast<std::size_t>(degree) + 1, 0);
  terms[0] = coefficient;
  return NewPoly(std::move(terms));
}

// Each polynomial has its own allocation, so earlier pointers stay good when the list grows.
TGenericGFPoly* TGenericGF::NewPoly(TIntegerArray coefficients) {
  ownedPolys_.push_back(std::make_unique<TGenericGFPoly>(*this, std::move(coefficients)));
  return ownedPolys_.back().get();
}

TGenericGFPoly::TGenericGFPoly(TGenericGF& field, TIntegerArray coefficients)
    : field_(&field), terms_(std::move(coefficients)) {
  assert(!terms_.empty());
  // Leading zeros go, so that the first term is non-zero in all but the zero polynomial, kept as
  // {0}: {0, 0, 7, 1} becomes {7, 1}.
  if (terms_.size() > 1 && terms_[0] == 0) {
    const auto first =
        std::find_if(terms_.begin(), terms_.end(), [](std::int32_t t) { return t != 0; });
    if (first == terms_.end()) {
      terms_ = {0};
    } else {
      terms_.erase(terms_.begin(), first);
    }
  }
}

TGenericGFPoly* TGenericGFPoly::PolyAdd(TGenericGFPoly* other) {
  if (other == nullptr || other->field_ != field_) return nullptr;
  if (IsNullPoly()) return other;
  if (other->IsNullPoly()) return this;
  const TIntegerArray* smaller = &terms_;
  const TIntegerArray* larger = &other->terms_;
  if (smaller->size() > larger->size()) std::swap(smaller, larger);
  TIntegerArray sum(*larger);
  // The constant terms line up at the end: {1, 2, 3} plus {4, 5} gives {1, 6, 6}. Leading terms
  // that cancel are stripped by the constructor.
  const std::size_t lead = larger->size() - smaller->size();
  for (std::size_t i = 0; i < smaller->size(); ++i) sum[lead + i] ^= (*smaller)[i];
  return field_->NewPoly(std::move(sum));
}

TGenericGFPoly* TGenericGFPoly::PolyMul(TGenericGFPoly* other) {
  if (other == nullptr || other->field_ != field_) return nullptr;
  if (IsNullPoly() || other->IsNullPoly()) return field_->ZeroPoly();
  TIntegerArray product(terms_.size() + other->terms_.size() - 1, 0);
  for (std::size_t i = 0; i < terms_.size(); ++i) {
    for (std::size_t j = 0; j < other->terms_.size(); ++j) {
      product[i + j] ^= field_->FieldMul(terms_[i], other->terms_[j]);
    }
  }
  return field_->NewPoly(std::move(product));
}

TGenericGFPoly* TGenericGFPoly::PolyMulTerm(std::int32_t degree, std::int32_t coefficient) {
  if (degree < 0) return nullptr;
  if (coefficient == 0) return field_->ZeroPoly();
  // The zeros left at the end are the multiplication by x^degree.
  TIntegerArray product(terms_.size() + static_cast<std::size_t>(degree), 0);
  for (std::size_t i = 0; i < terms_.size(); ++i) {
    product[i] = field_->FieldMul(terms_[i], coefficient);
  }
  return field_->NewPoly(std::move(product));
}

// Long division, returning quotient then remainder, or an empty array for a divisor that is null,
// zero or of another field. Each step scales the divisor to cancel the remainder's leading term,
// so the degree falls until it is below the divisor's.
TGenericGFPolyArray TGenericGFPoly::PolyDivMod(TGenericGFPoly* divisor) {
  if (divisor == nullptr || divisor->field_ != field_ || divisor->IsNullPoly()) return {};
  TGenericGFPoly* quotient = field_->ZeroPoly();
  TGenericGFPoly* remainder = this;
  const std::int32_t inverse = field_->MulInverse(divisor->TermAt(divisor->TopPower()));
  // With a constant divisor the degrees alone would never end the loop, hence the test for a zero
  // remainder.
  while (remainder->TopPower() >= divisor->TopPower() && !remainder->IsNullPoly()) {
    const std::int32_t diff = remainder->TopPower() - divisor->TopPower();
    const std::int32_t scale = field_->FieldMul(remainder->TermAt(remainder->TopPower()), inverse);
    quotient = quotient->PolyAdd(field_->MakeMonomial(diff, scale));
    remainder = remainder->PolyAdd(divisor->PolyMulTerm(diff, scale));
  }
  return {quotient, remainder};
}

}  // namespace qr
