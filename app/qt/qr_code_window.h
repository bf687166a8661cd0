// frm_QRCode as a Qt window: modal over the main dialog, its paint box
// showing Tfrm_QRCode's module image scaled up without blending.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "app/QRCodeWindow.h"

namespace mc::qt {

class QRCodeWindow final : public QDialog {
 public:
  // `readMachineCode` gives edt's text when the window is created.
  QRCodeWindow(QWidget* mainForm, std::function<std::string()> readMachineCode);
  ~QRCodeWindow() override;

  QWidget* PaintBox() const { return paintBox_; }
  const Tfrm_QRCode& Form() const { return form_; }

 private:
  class ModulePaintBox;

  Tfrm_QRCode form_;
  QWidget* paintBox_ = nullptr;
};

}  // namespace mc::qt
