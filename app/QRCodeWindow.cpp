#include "app/QRCodeWindow.h"

#include "qrcode/QRCodeGenerator.h"
#include "text/codepage.h"

namespace mc {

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
  const double scale = paintBoxHeight > paintBoxWidth
                           ? static_cast<double>(paintBoxWidth) / moduleImage_.Width
                           : static_cast<double>(paintBoxHeight) / moduleImage_.Height;
  plan.DrawImage = true;
  plan.TargetWidth = static_cast<int>(moduleImage_.Width * scale);  // truncated toward zero
  plan.TargetHeight = static_cast<int>(moduleImage_.Height * scale);
  return plan;
}

}  // namespace mc
