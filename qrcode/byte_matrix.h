// TByteMatrix: a grid of byte cells holding a symbol while it is laid out,
// scored and read out. Cells are 0 (light), 1 (dark) or 255 (unset, read as
// -1 by Cell). x is the column and y the row; storage is row first.
#pragma once

#include <cstdint>
#include <vector>

namespace qr {

using T2DByteArray = std::vector<std::vector<std::uint8_t>>;

class TByteMatrix {
 public:
  static constexpr std::uint8_t kUnset = 255;

  // Every cell 0.
  TByteMatrix(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The cell's value, -1 for unset.
  int Cell(std::int32_t x, std::int32_t y) const {
    const std::uint8_t value = grid_[y][x];
    return value == kUnset ? -1 : value;
  }
  void SetCell(std::int32_t x, std::int32_t y, bool dark) { grid_[y][x] = dark ? 1 : 0; }
  // Keeps the value's low 8 bits.
  void SetCell(std::int32_t x, std::int32_t y, int value) {
    grid_[y][x] = static_cast<std::uint8_t>(value);
  }
  void Fill(std::uint8_t value);
  // The rows themselves, for scans without a call per cell.
  const T2DByteArray& Grid() const { return grid_; }
  T2DByteArray& Grid() { return grid_; }

 private:
  T2DByteArray grid_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace qr
