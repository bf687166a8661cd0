/*
 * Shows a QR code in a fixed-size modal dialog. The form object supplies the paint plan and the
 * module image; the paint box, a child widget, asks for them at each repaint and draws. The
 * constructor calls FormCreate on the form before the dialog can be shown, and the destructor
 * calls FormDestroy.
 */
#include "app/qt/qr_code_window.h"

#include <QImage>
#include <QPainter>

#include "app/qt/fonts.h"
#include "app/texts.h"

namespace mc::qt {

namespace {

// One pixel per module; the painter does the scaling, so 25 modules drawn 100 pixels wide come out
// 4 pixels each.
QImage ImageOf(const TModuleImage& modules) {
  QImage image(modules.Width, modules.Height, QImage::Format_RGB32);
  for (int y = 0; y < modules.Height; ++y) {
    for (int x = 0; x < modules.Width; ++x) {
      image.setPixel(x, y, modules.IsBlack(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
  }
  return image;
}

}  // namespace

class QRCodeWindow::ModulePaintBox final : public QWidget {
 public:
  ModulePaintBox(QWidget* parent, const Tfrm_QRCode& form) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const TPaintPlan plan = form_.PaintBox1Paint(width(), height());
    QPainter painter(this);
    painter.fillRect(0, 0, plan.FillWidth, plan.FillHeight, Qt::white);
    if (!plan.DrawImage) return;
    // Nearest pixel: every module a uniform black or white block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, plan.TargetWidth, plan.TargetHeight),
                      ImageOf(form_.ModuleImage()));
  }

 private:
  const Tfrm_QRCode& form_;
};

QRCodeWindow::QRCodeWindow(QWidget* mainForm, std::function<std::string()> readMachineCode)
    : QDialog(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint),
      form_(std::move(readMachineCode)) {
  setWindowTitle(QString::fromUtf8(texts::kQRCodeCaption.data(),
                                   static_cast<qsizetype>(texts::kQRCodeCaption.size())));
  setFont(QRCodeWindowFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The dialog border: a fixed client area.
  setFixedSize(Tfrm_QRCode::kClientWidth, Tfrm_QRCode::kClientHeight);
  setModal(true);
  paintBox_ = new ModulePaintBox(this, form_);
  paintBox_->setGeometry(Tfrm_QRCode::kPaintBoxLeft, Tfrm_QRCode::kPaintBoxTop,
                         Tfrm_QRCode::kPaintBoxSide, Tfrm_QRCode::kPaintBoxSide);
  // The paint box may exist before this call, as its paint events come only later, through the
  // event loop.
  form_.FormCreate();
  paintBox_->update();
}

// The paint box outlives form_: the QWidget base deletes children after this class's members are
// gone, so the box must not use form_ in a destructor of its own.
QRCodeWindow::~QRCodeWindow() { form_.FormDestroy(); }

}  // namespace mc::qt
