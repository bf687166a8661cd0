/*
 * Gives the byte grid its storage, one zeroed block of width times height cells, and sets them all
 * at once.
 */
#include "qrcode/byte_matrix.h"

#include <algorithm>

namespace qr {

TByteMatrix::TByteMatrix(std::int32_t width, std::int32_t height)
    : cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
      width_(width),
      height_(height) {
  assert(width >= 0 && height >= 0);
}

void TByteMatrix::Fill(std::uint8_t value) { std::fill(cells_.begin(), cells_.end(), value); }

}  // namespace qr
