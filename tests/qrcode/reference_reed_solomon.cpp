/*
 * Multiplies field elements bit by bit and derives EC words by dividing the shifted data
 * polynomial by a generator built root by root.
 */
#include "tests/qrcode/reference_reed_solomon.h"

#include <cstddef>

namespace qr::test_support {

std::int32_t ShiftAndAddProduct(std::int32_t a, std::int32_t b, std::int32_t primitivePoly,
                                std::int32_t size) {
  std::int32_t product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) product ^= a;
    a <<= 1;
    // Clears the bit that left the field: 128 doubles to 256, which 0x11D turns into 29.
    if (a & size) a ^= primitivePoly;
  }
  return product;
}

TIntegerArray ReferenceEcWords(TGenericGF& field, const TIntegerArray& data, std::int32_t ecCount) {
  TGenericGFPoly* generator = field.NewPoly({1});
  for (std::int32_t i = 0; i < ecCount; ++i) {
    generator = generator->PolyMul(field.NewPoly({1, field.AlphaPower(i + field.RootOffset())}));
  }
  TGenericGFPoly* info = field.NewPoly(data)->PolyMulTerm(ecCount, 1);
  const TIntegerArray& remainder = info->PolyDivMod(generator)[1]->Terms();
  // A zero remainder still has one term, so ecCount must be at least 1.
  TIntegerArray ec(static_cast<std::size_t>(ecCount) - remainder.size(), 0);
  ec.insert(ec.end(), remainder.begin(), remainder.end());
  return ec;
}

}  // namespace qr::test_support
