// The EC codewords of one block by the shift-register division, with
// GF(256) tables and generator polynomials made once for the program: the
// same codewords as TReedSolomonEncoder::FillEcWords over a fresh QR code
// field, without its polynomial objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qr {

inline constexpr int kMaxEcPerBlock = 30;  // the most of the block table

// Writes the `ecCount` (1 .. kMaxEcPerBlock) EC codewords of `data` to `ec`.
void FastEcWords(const std::uint8_t* data, std::size_t dataCount, int ecCount, std::uint8_t* ec);

}  // namespace qr
