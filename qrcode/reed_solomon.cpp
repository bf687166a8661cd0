#include "qrcode/reed_solomon.h"

#include <cstddef>
#include <utility>

namespace qr {

TReedSolomonEncoder::TReedSolomonEncoder(TGenericGF& field) : codeField_(field) {
  generatorCache_.push_back(codeField_.NewPoly({1}));
}

TGenericGFPoly* TReedSolomonEncoder::GeneratorOfDegree(std::int32_t degree) {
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
  TGenericGFPoly* generator = GeneratorOfDegree(ecCount);
  TGenericGFPoly* info = codeField_.NewPoly(TIntegerArray(words.begin(), words.begin() + dataCount));
  info = info->PolyMulTerm(ecCount, 1);
  const TIntegerArray& remainder = info->PolyDivMod(generator)[1]->Terms();
  // Right-aligned: a remainder of lower degree gets zeros in front.
  const std::size_t zeros = static_cast<std::size_t>(ecCount) - remainder.size();
  for (std::size_t i = 0; i < zeros; ++i) words[static_cast<std::size_t>(dataCount) + i] = 0;
  for (std::size_t i = 0; i < remainder.size(); ++i) {
    words[static_cast<std::size_t>(dataCount) + zeros + i] = remainder[i];
  }
}

}  // namespace qr
