/*
 * Checks the QR code window from its module picture through to the plan for painting it.
 * Tfrm_QRCode is given a function that supplies the machine code; FormCreate builds the picture
 * from it, PaintBox1Paint fits that picture to a box, and FormDestroy empties it. GreyPixels is
 * tested apart, on a picture small enough to write out by hand.
 */
#include "app/QRCodeWindow.h"

#include <gtest/gtest.h>

#include "tests/support/machine_code_text.h"

namespace mc {
namespace {

TEST(GreyPixels, EachModuleBecomesASquareAndRowsArePaddedWithWhite) {
  TModuleImage image;
  image.Width = 3;
  image.Height = 2;
  image.Black = {1, 0, 1, 0, 1, 0};
  // Scale 2 and row alignment 4: three modules make 6 pixels, padded to 8, and two module rows
  // make 4 pixel rows. The values turn round on the way: a black module is 1 in Black but 0 in the
  // grey picture.
  const std::vector<std::uint8_t> scaled = GreyPixels(image, 2, 4);
  ASSERT_EQ(GreyRowBytes(image, 2, 4), 8u);
  ASSERT_EQ(scaled.size(), 8u * 4);
  const std::vector<std::uint8_t> top = {0, 0, 255, 255, 0, 0, 255, 255};
  const std::vector<std::uint8_t> bottom = {255, 255, 0, 0, 255, 255, 255, 255};
  for (int row = 0; row < 4; ++row) {
    const std::vector<std::uint8_t> got(scaled.begin() + row * 8, scaled.begin() + row * 8 + 8);
    EXPECT_EQ(got, row < 2 ? top : bottom) << row;
  }
  // Without the alignment argument the rows stay 3 bytes long, with no padding.
  EXPECT_EQ(GreyPixels(image, 1), (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));
}

TEST(Tfrm_QRCode, TheImageHasOnePixelAModuleAndAWhiteQuietZone) {
  // A 26-character machine code is a version 2 symbol: 25 modules and 8 of
  // quiet zone.
  Tfrm_QRCode window([] { return test_support::MachineCodeOfLength(26); });
  window.FormCreate();
  const TModuleImage& image = window.ModuleImage();
  ASSERT_EQ(image.Width, 33);
  ASSERT_EQ(image.Height, 33);
  for (int i = 0; i < 33; ++i) {
    // Four pixels are checked inwards from each side: 0 to 3 and 29 to 32 of the 33.
    for (int q = 0; q < 4; ++q) {
      EXPECT_FALSE(image.IsBlack(i, q));
      EXPECT_FALSE(image.IsBlack(q, i));
      EXPECT_FALSE(image.IsBlack(i, 32 - q));
      EXPECT_FALSE(image.IsBlack(32 - q, i));
    }
  }
  // Finders at the top-left, top-right and bottom-left: x is the column.
  EXPECT_TRUE(image.IsBlack(4, 4));
  // The symbol spans 4 to 28, so 28 is its last column or row. One step diagonally inwards, at (5,
  // 5) and (27, 5), lies the white ring of the finder.
  EXPECT_TRUE(image.IsBlack(28, 4));
  EXPECT_TRUE(image.IsBlack(4, 28));
  EXPECT_FALSE(image.IsBlack(5, 5));
  EXPECT_FALSE(image.IsBlack(27, 5));
  window.FormDestroy();
  EXPECT_EQ(window.ModuleImage().Width, 0);
}

TEST(Tfrm_QRCode, EachWindowReadsTheCodeWhenItIsCreated) {
  std::string code = test_support::MachineCodeOfLength(40);
  // The function captures code by reference, so the assignment further down changes what a later
  // window reads, while first keeps the picture it made.
  Tfrm_QRCode first([&] { return code; });
  first.FormCreate();
  Tfrm_QRCode second([&] { return code; });
  second.FormCreate();
  EXPECT_EQ(first.ModuleImage().Black, second.ModuleImage().Black);
  code = test_support::MachineCodeOfLength(41);
  Tfrm_QRCode third([&] { return code; });
  third.FormCreate();
  EXPECT_NE(third.ModuleImage().Black, first.ModuleImage().Black);
}

TEST(Tfrm_QRCode, PaintingScalesByTheSmallerSideAndTruncates) {
  Tfrm_QRCode window([] { return test_support::MachineCodeOfLength(26); });  // 33 x 33
  window.FormCreate();
  const TPaintPlan square = window.PaintBox1Paint(256, 256);
  EXPECT_EQ(square.FillWidth, 256);
  EXPECT_EQ(square.FillHeight, 256);
  ASSERT_TRUE(square.DrawImage);
  // 33 * (256 / 33) truncated: never more than the box, at most a pixel short.
  EXPECT_LE(square.TargetWidth, 256);
  EXPECT_GE(square.TargetWidth, 255);
  EXPECT_EQ(square.TargetHeight, square.TargetWidth);
  // The scale is the smaller of the two ratios, here 100 / 33, and serves both directions, so the
  // picture stays square.
  const TPaintPlan tall = window.PaintBox1Paint(100, 300);  // the width decides
  EXPECT_EQ(tall.TargetWidth, 100);
  EXPECT_EQ(tall.TargetHeight, 100);
  // 66 / 33 is exactly 2, so truncation takes nothing away.
  const TPaintPlan wide = window.PaintBox1Paint(300, 66);  // the height decides
  EXPECT_EQ(wide.TargetHeight, 66);
  EXPECT_EQ(wide.TargetWidth, 66);
}

TEST(Tfrm_QRCode, AnEmptyOrTooLongCodePaintsOnlyWhite) {
  Tfrm_QRCode empty([] { return std::string(); });
  empty.FormCreate();
  EXPECT_EQ(empty.ModuleImage().Width, 0);
  const TPaintPlan plan = empty.PaintBox1Paint(256, 256);
  EXPECT_FALSE(plan.DrawImage);
  EXPECT_EQ(plan.FillWidth, 256);

  // The final lower-case letter forces byte mode; 3000 capitals alone would fit a symbol in
  // alphanumeric mode.
  Tfrm_QRCode tooLong([] { return std::string(3000, 'A') + "a"; });  // byte mode, over 2953
  tooLong.FormCreate();
  const TModuleImage& image = tooLong.ModuleImage();
  // Two margins of 4 around no modules. A width above 0 therefore doesn't prove that there is a
  // symbol, which is what HasSymbol() tells; the short code at the end is the counterpart.
  ASSERT_EQ(image.Width, 8);  // the quiet zone alone
  for (std::uint8_t pixel : image.Black) EXPECT_EQ(pixel, 0);
  EXPECT_FALSE(image.HasSymbol());
  EXPECT_TRUE(MachineCodeModuleImage("hJ2YkB").HasSymbol());
}

}  // namespace
}  // namespace mc
