// Tfrm_QRCode, the QR code window's logic: the module image, one pixel a
// module, built from the main dialog's machine code when the window is
// created, and the geometry of painting it into the paint box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mc {

// One pixel a module: black for dark, white for light, quiet zone included.
struct TModuleImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Black;  // row by row; 1 black, 0 white

  bool IsBlack(int x, int y) const { return Black[static_cast<std::size_t>(y) * Width + x] != 0; }
  // False for a text no symbol holds: the image is then at most the
  // white quiet zone.
  bool HasSymbol() const;
};

// The QR symbol of a machine code as edt holds it (UTF-8): through the code
// page as every text of the dialog, the generator choosing the mode, a
// quiet zone of 4 modules.
TModuleImage MachineCodeModuleImage(const std::string& machineCode);

// `image` at `pixelsPerModule` pixels a module, one byte a pixel (0 black,
// 255 white), each row padded with white to a multiple of `rowAlignment`
// bytes.
std::vector<std::uint8_t> GreyPixels(const TModuleImage& image, int pixelsPerModule,
                                     int rowAlignment = 1);
// The bytes of one row of GreyPixels.
std::size_t GreyRowBytes(const TModuleImage& image, int pixelsPerModule, int rowAlignment = 1);

// What PaintBox1Paint draws: the whole box white, then the image stretched
// to the target rectangle at the top-left, if there is an image.
struct TPaintPlan {
  int FillWidth = 0, FillHeight = 0;
  bool DrawImage = false;
  int TargetWidth = 0, TargetHeight = 0;
};

class Tfrm_QRCode {
 public:
  static constexpr int kPaintBoxLeft = 147, kPaintBoxTop = 18, kPaintBoxSide = 256;
  static constexpr int kClientWidth = 534, kClientHeight = 303;
  static constexpr int kMinimumWidth = 542, kMinimumHeight = 313;

  // `readMachineCode` gives edt's text (UTF-8) when the image is built.
  explicit Tfrm_QRCode(std::function<std::string()> readMachineCode);

  void FormCreate();
  void FormDestroy();
  void BuildModuleImage();
  TPaintPlan PaintBox1Paint(int paintBoxWidth, int paintBoxHeight) const;

  const TModuleImage& ModuleImage() const { return moduleImage_; }

 private:
  std::function<std::string()> readMachineCode_;
  TModuleImage moduleImage_;
};

}  // namespace mc
