#include "qrcode/byte_matrix.h"

#include <algorithm>
#include <cstddef>

namespace qr {

TByteMatrix::TByteMatrix(std::int32_t width, std::int32_t height)
    : grid_(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width), 0)),
      width_(width),
      height_(height) {}

void TByteMatrix::Fill(std::uint8_t value) {
  for (std::vector<std::uint8_t>& row : grid_) std::fill(row.begin(), row.end(), value);
}

}  // namespace qr
