#include "qrcode/galois_field.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <utility>

namespace qr {

TGenericGF::TGenericGF(std::int32_t primitivePoly, std::int32_t size, std::int32_t rootOffset)
    : fieldSize_(size), primitivePoly_(primitivePoly), rootOffset_(rootOffset) {}

TGenericGF::~TGenericGF() = default;

std::unique_ptr<TGenericGF> TGenericGF::CreateQrCodeField() {
  return std::make_unique<TGenericGF>(0x11D, 256, 0);
}

void TGenericGF::BuildTables() {
  if (tablesBuilt_) return;
  alphaPowers_.assign(static_cast<std::size_t>(fieldSize_), 0);
  alphaLogs_.assign(static_cast<std::size_t>(fieldSize_), 0);
  std::int32_t x = 1;
  for (std::int32_t i = 0; i < fieldSize_; ++i) {
    alphaPowers_[i] = x;
    x <<= 1;
    if (x >= fieldSize_) x = (x ^ primitivePoly_) & (fieldSize_ - 1);
  }
  // Up to FieldSize - 2 only: alpha^(FieldSize - 1) is 1 again, whose log stays 0.
  for (std::int32_t i = 0; i < fieldSize_ - 1; ++i) alphaLogs_[alphaPowers_[i]] = i;
  tablesBuilt_ = true;
  zeroPoly_ = NewPoly({0});
}

std::int32_t TGenericGF::AlphaPower(std::int32_t i) {
  BuildTables();
  return alphaPowers_[i];
}

TGenericGFPoly* TGenericGF::ZeroPoly() {
  BuildTables();
  return zeroPoly_;
}

std::int32_t TGenericGF::FieldMul(std::int32_t a, std::int32_t b) {
  BuildTables();
  if (a == 0 || b == 0) return 0;
  return alphaPowers_[(alphaLogs_[a] + alphaLogs_[b]) % (fieldSize_ - 1)];
}

std::int32_t TGenericGF::MulInverse(std::int32_t a) {
  BuildTables();
  if (a == 0) return 0;
  return alphaPowers_[fieldSize_ - 1 - alphaLogs_[a]];
}

TGenericGFPoly* TGenericGF::MakeMonomial(std::int32_t degree, std::int32_t coefficient) {
  BuildTables();
  if (degree < 0) return nullptr;
  if (coefficient == 0) return zeroPoly_;
  TIntegerArray terms(static_cast<std::size_t>(degree) + 1, 0);
  terms[0] = coefficient;
  return NewPoly(std::move(terms));
}

TGenericGFPoly* TGenericGF::NewPoly(TIntegerArray coefficients) {
  ownedPolys_.push_back(std::make_unique<TGenericGFPoly>(*this, std::move(coefficients)));
  return ownedPolys_.back().get();
}

TGenericGFPoly::TGenericGFPoly(TGenericGF& field, TIntegerArray coefficients)
    : field_(&field), terms_(std::move(coefficients)) {
  assert(!terms_.empty());
  if (terms_.size() > 1 && terms_[0] == 0) {
    const auto first = std::find_if(terms_.begin(), terms_.end(), [](std::int32_t t) { return t != 0; });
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
  TIntegerArray product(terms_.size() + static_cast<std::size_t>(degree), 0);
  for (std::size_t i = 0; i < terms_.size(); ++i) product[i] = field_->FieldMul(terms_[i], coefficient);
  return field_->NewPoly(std::move(product));
}

TGenericGFPolyArray TGenericGFPoly::PolyDivMod(TGenericGFPoly* divisor) {
  if (divisor == nullptr || divisor->field_ != field_ || divisor->IsNullPoly()) return {};
  TGenericGFPoly* quotient = field_->ZeroPoly();
  TGenericGFPoly* remainder = this;
  const std::int32_t inverse = field_->MulInverse(divisor->TermAt(divisor->TopPower()));
  while (remainder->TopPower() >= divisor->TopPower() && !remainder->IsNullPoly()) {
    const std::int32_t diff = remainder->TopPower() - divisor->TopPower();
    const std::int32_t scale = field_->FieldMul(remainder->TermAt(remainder->TopPower()), inverse);
    quotient = quotient->PolyAdd(field_->MakeMonomial(diff, scale));
    remainder = remainder->PolyAdd(divisor->PolyMulTerm(diff, scale));
  }
  return {quotient, remainder};
}

}  // namespace qr
