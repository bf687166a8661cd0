#include "qrcode/bit_lines.h"

namespace qr {

// A block of bits turned about its diagonal by swapping ever smaller
// off-diagonal blocks. With 32 only a[0 .. 31] take part, and their high
// halves turn as a second block.
void Transpose(std::uint64_t (&a)[64], int size) {
  std::uint64_t m = size == 64 ? 0x00000000FFFFFFFFULL : 0x0000FFFF0000FFFFULL;
  for (int j = size / 2; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < size; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

TMatrixLines<1, 2> TwoToAWord(const TMatrixLines<1>& lines) {
  assert(lines.width <= 32 && lines.height <= 32);
  TMatrixLines<1, 2> paired;
  paired.width = lines.width;
  paired.height = lines.height;
  for (std::size_t i = 0; i < 16; ++i) {
    paired.rows[i].w[0] = lines.rows[2 * i].w[0] | lines.rows[2 * i + 1].w[0] << 32;
    paired.columns[i].w[0] = lines.columns[2 * i].w[0] | lines.columns[2 * i + 1].w[0] << 32;
  }
  return paired;
}

}  // namespace qr
