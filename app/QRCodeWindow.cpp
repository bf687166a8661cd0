#include "app/QRCodeWindow.h"

#include <algorithm>

#include "qrcode/QRCodeGenerator.h"
#include "text/codepage.h"

namespace mc {

namespace {

// The value rounded to a double. The x87 unit of a 32-bit x86 build keeps
// intermediate results in 80 bits, where 29 * (100 / 29.0) stays just
// under 100 and truncates to 99; a store through volatile rounds it as
// the double arithmetic of every other build does.
double RoundedToDouble(double value) {
  volatile double stored = value;
  return stored;
}

}  // namespace

Tfrm_QRCode::Tfrm_QRCode(std::function<std::string()> readMachineCode)
    : readMachineCode_(std::move(readMachineCode)) {}

void Tfrm_QRCode::FormCreate() {
  moduleImage_ = TModuleImage();
  BuildModuleImage();
}

void Tfrm_QRCode::FormDestroy() { moduleImage_ = TModuleImage(); }

bool TModuleImage::HasSymbol() const {
  return std::any_of(Black.begin(), Black.end(), [](std::uint8_t black) { return black != 0; });
}

TModuleImage MachineCodeModuleImage(const std::string& machineCode) {
  qr::TQRCodeGenerator generator;
  // The code is ASCII; it goes through the code page as every text of the
  // dialog does.
  generator.SetText(AnsiToUtf16(Utf8ToAnsi(machineCode)));
  generator.SetTextEncoding(qr::qteAuto);
  generator.SetQuietZoneWidth(4);
  TModuleImage image;
  image.Width = generator.ColumnCount();
  image.Height = generator.RowCount();
  image.Black.assign(static_cast<std::size_t>(image.Width) * image.Height, 0);
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      image.Black[static_cast<std::size_t>(y) * image.Width + x] = generator.IsDark(y, x) ? 1 : 0;
    }
  }
  return image;
}

std::size_t GreyRowBytes(const TModuleImage& image, int pixelsPerModule, int rowAlignment) {
  const std::size_t width = static_cast<std::size_t>(image.Width) * pixelsPerModule;
  const auto alignment = static_cast<std::size_t>(rowAlignment);
  return (width + alignment - 1) / alignment * alignment;
}

std::vector<std::uint8_t> GreyPixels(const TModuleImage& image, int pixelsPerModule,
                                     int rowAlignment) {
  constexpr std::uint8_t kBlack = 0, kWhite = 255;
  const std::size_t rowBytes = GreyRowBytes(image, pixelsPerModule, rowAlignment);
  const std::size_t height = static_cast<std::size_t>(image.Height) * pixelsPerModule;
  std::vector<std::uint8_t> pixels(rowBytes * height, kWhite);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + y * rowBytes;
    for (int x = 0; x < image.Width * pixelsPerModule; ++x) {
      if (image.IsBlack(x / pixelsPerModule, static_cast<int>(y) / pixelsPerModule))
        row[x] = kBlack;
    }
  }
  return pixels;
}

void Tfrm_QRCode::BuildModuleImage() { moduleImage_ = MachineCodeModuleImage(readMachineCode_()); }

TPaintPlan Tfrm_QRCode::PaintBox1Paint(int paintBoxWidth, int paintBoxHeight) const {
  TPaintPlan plan;
  plan.FillWidth = paintBoxWidth;
  plan.FillHeight = paintBoxHeight;
  if (moduleImage_.Width < 1 || moduleImage_.Height < 1) return plan;
  // The smaller side decides; with equal sides, the heights.
  const double scale = RoundedToDouble(
      paintBoxHeight > paintBoxWidth ? static_cast<double>(paintBoxWidth) / moduleImage_.Width
                                     : static_cast<double>(paintBoxHeight) / moduleImage_.Height);
  plan.DrawImage = true;
  // Truncated toward zero.
  plan.TargetWidth = static_cast<int>(RoundedToDouble(moduleImage_.Width * scale));
  plan.TargetHeight = static_cast<int>(RoundedToDouble(moduleImage_.Height * scale));
  return plan;
}

}  // namespace mc
