/*
 * Exercises a grid of one-byte cells through its two views. Cell and SetCell take column then row,
 * while Grid is indexed row then column; both reach the same storage, so a write through either
 * shows in the other. A stored 255 reads back as -1, the mark of an unset cell.
 */
#include "qrcode/byte_matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace qr {
namespace {

TEST(TByteMatrix, StartsLightAndReadsUnsetAsMinusOne) {
  // Width and height differ so that swapped axes would show.
  TByteMatrix matrix(4, 3);
  EXPECT_EQ(matrix.Width(), 4);
  EXPECT_EQ(matrix.Height(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(matrix.Cell(x, y), 0);
  }
  matrix.Fill(255);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(matrix.Cell(x, y), -1);
  }
  matrix.SetCell(1, 2, 1);
  EXPECT_EQ(matrix.Cell(1, 2), 1);
  EXPECT_EQ(matrix.Grid()[2][1], 1);
  matrix.SetCell(3, 0, true);
  matrix.SetCell(0, 0, false);
  EXPECT_EQ(matrix.Cell(3, 0), 1);
  EXPECT_EQ(matrix.Cell(0, 0), 0);
  matrix.SetCell(2, 2, 0x1FF);  // the low byte: unset
  EXPECT_EQ(matrix.Cell(2, 2), -1);
}

std::vector<std::uint8_t> Row(const TByteMatrix& matrix, std::size_t y) {
  const auto row = matrix.Grid()[y];
  return {row.begin(), row.end()};
}

TEST(TByteMatrix, XIsTheColumnAndTheGridIsRowFirst) {
  TByteMatrix matrix(3, 2);
  matrix.SetCell(2, 1, 1);
  ASSERT_EQ(matrix.Grid().size(), 2u);
  EXPECT_EQ(Row(matrix, 1), (std::vector<std::uint8_t>{0, 0, 1}));  // the last byte of row 1
  EXPECT_EQ(Row(matrix, 0), (std::vector<std::uint8_t>{0, 0, 0}));
  matrix.Grid()[0][1] = 1;  // shared, not a copy
  EXPECT_EQ(matrix.Cell(1, 0), 1);
  matrix.Fill(0);
  EXPECT_EQ(Row(matrix, 0), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(TByteMatrix, EqualMatricesHaveEqualExtentsAndCells) {
  TByteMatrix a(3, 2), b(3, 2);
  EXPECT_EQ(a, b);
  b.SetCell(1, 1, 1);
  EXPECT_NE(a, b);
  // Both hold six zero bytes, so comparing the bytes alone would call them equal.
  EXPECT_NE(TByteMatrix(3, 2), TByteMatrix(2, 3));  // the same cells, other extents
}

}  // namespace
}  // namespace qr
