#include "app/QRCodeWindow.h"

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

void Tfrm_QRCode::BuildModuleImage() {
  qr::TQRCodeGenerator generator;
  // The code is ASCII; it goes through the code page as every text of the
  // dialog does.
  generator.SetText(AnsiToUtf16(Utf8ToAnsi(readMachineCode_())));
  generator.SetTextEncoding(qr::qteAuto);
  generator.SetQuietZoneWidth(4);
  moduleImage_.Width = generator.ColumnCount();
  moduleImage_.Height = generator.RowCount();
  moduleImage_.Black.assign(static_cast<std::size_t>(moduleImage_.Width) * moduleImage_.Height, 0);
  for (int y = 0; y < generator.RowCount(); ++y) {
    for (int x = 0; x < generator.ColumnCount(); ++x) {
      moduleImage_.Black[static_cast<std::size_t>(y) * moduleImage_.Width + x] =
          generator.IsDark(y, x) ? 1 : 0;
    }
  }
}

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
