// TByteMatrix: a grid of byte cells holding a symbol while it is laid out,
// scored and read out. Cells are 0 (light), 1 (dark) or 255 (unset, read as
// -1 by Cell). x is the column and y the row; storage is row first.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qr {

// The rows of a matrix, one after the other in one block: row y is the
// Width cells (x, y) for x = 0 .. Width - 1. A view of the matrix's own
// cells, not a copy; it lives as long as the matrix.
template <typename Cell>
class TMatrixRows {
 public:
  TMatrixRows(Cell* cells, std::int32_t width, std::int32_t height)
      : cells_(cells), width_(width), height_(height) {}

  std::size_t size() const { return static_cast<std::size_t>(height_); }
  std::span<Cell> operator[](std::size_t y) const {
    assert(y < size());
    return {cells_ + y * static_cast<std::size_t>(width_), static_cast<std::size_t>(width_)};
  }

 private:
  Cell* cells_;
  std::int32_t width_;
  std::int32_t height_;
};

using T2DByteArray = TMatrixRows<std::uint8_t>;

class TByteMatrix {
 public:
  static constexpr std::uint8_t kUnset = 255;

  // Every cell 0.
  TByteMatrix(std::int32_t width, std::int32_t height);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The cell's value, -1 for unset.
  int Cell(std::int32_t x, std::int32_t y) const {
    const std::uint8_t value = cells_[Index(x, y)];
    return value == kUnset ? -1 : value;
  }
  void SetCell(std::int32_t x, std::int32_t y, bool dark) { cells_[Index(x, y)] = dark ? 1 : 0; }
  // Keeps the value's low 8 bits.
  void SetCell(std::int32_t x, std::int32_t y, int value) {
    cells_[Index(x, y)] = static_cast<std::uint8_t>(value);
  }
  void Fill(std::uint8_t value);
  // The rows themselves, for scans without a call per cell.
  T2DByteArray Grid() { return {cells_.data(), width_, height_}; }
  TMatrixRows<const std::uint8_t> Grid() const { return {cells_.data(), width_, height_}; }

  bool operator==(const TByteMatrix&) const = default;

 private:
  std::size_t Index(std::int32_t x, std::int32_t y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  std::vector<std::uint8_t> cells_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace qr
