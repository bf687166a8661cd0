// The Reed-Solomon arithmetic done the long way, to hold the encoder's
// tables and shift register against: products in GF(2^m) by shift and add,
// and the EC codewords by polynomial long division over the field's
// polynomial objects.
#pragma once

#include <cstdint>

#include "qrcode/galois_field.h"

namespace qr::test_support {

// a * b in GF(size) reduced by primitivePoly, one bit of b at a time.
std::int32_t ShiftAndAddProduct(std::int32_t a, std::int32_t b, std::int32_t primitivePoly,
                                std::int32_t size);

// The ecCount EC codewords of `data` over `field`: data(x) * x^ecCount
// mod the product of (x + alpha^(i + RootOffset)), i < ecCount, highest
// power first, zeros in front to make ecCount of them.
TIntegerArray ReferenceEcWords(TGenericGF& field, const TIntegerArray& data, std::int32_t ecCount);

}  // namespace qr::test_support
