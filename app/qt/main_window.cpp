#include "app/qt/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "app/layout.h"
#include "app/qt/fonts.h"
#include "app/qt/qr_code_window.h"
#include "app/texts.h"

namespace mc::qt {

namespace {

QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A caption as a label shows it: its carriage returns, with or without a
// line feed after them, break the line as they do in a Windows label.
QString ShownCaption(std::string_view caption) {
  QString shown = Text(caption);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// The caption a label was given, kept as given beside what it shows.
constexpr char kCaptionProperty[] = "caption";

constexpr QColor kCream(0xFF, 0xFB, 0xF0);

// An edit box that keeps its selection when the focus leaves it, as a
// Windows edit box does: edt's code stays selected while a box over the
// window says that it was copied. A QLineEdit drops its selection when it
// loses the focus for any reason but another window's activation, and
// again when its window is activated while it does not have the focus yet
// (a step queued behind the activation); both are undone.
class EditBox final : public QLineEdit {
 public:
  EditBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    const int start = selectionStart(), length = selectionLength();
    QLineEdit::focusOutEvent(event);
    Reselect(start, length);
  }
  bool event(QEvent* event) override {
    const int start = selectionStart(), length = selectionLength();
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::WindowActivate && length > 0) {
      QTimer::singleShot(0, this, [this, start, length] { Reselect(start, length); });
    }
    return handled;
  }

 private:
  void Reselect(int start, int length) {
    if (start >= 0 && length > 0 && selectionLength() == 0) setSelection(start, length);
  }
};

}  // namespace

MainWindow::MainWindow(MachineIdSources& sources)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      form_(*this, sources) {}

MainWindow::~MainWindow() = default;

void MainWindow::Create() {
  setWindowTitle(Text(texts::kMainCaption));
  setObjectName(QStringLiteral("frm_getuserinfo"));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFont(FormFont());
  CreateControls();
  form_.FormCreate();
  FitToVisiblePanels();
  // Centred on the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  activateWindow();
  SetFocus(Control::edit_name);
}

void MainWindow::CreateControls() {
  const QFont formFont = font();
  const QFont codeFont = CodeFont();
  for (const ControlLayout& layout : kControls) {
    QWidget* parent = layout.kind == Kind::kPanel ? this : controls_.at(layout.parent);
    QWidget* widget = nullptr;
    const QString caption = Text(CaptionOf(layout.control));
    switch (layout.kind) {
      case Kind::kPanel: widget = new QWidget(parent); break;
      case Kind::kLabel: {
        auto* label = new QLabel(ShownCaption(CaptionOf(layout.control)), parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setProperty(kCaptionProperty, caption);
        widget = label;
        break;
      }
      case Kind::kEdit: {
        auto* edit = new EditBox(caption, parent);
        // No box cuts what is typed, pasted or set in it (a QLineEdit keeps
        // 32767 characters unless told otherwise): the dialog refuses a name
        // over its limit itself, and edt holds the code of every name taken.
        edit->setMaxLength(std::numeric_limits<int>::max());
        if (layout.control == Control::edt) edit->setReadOnly(true);
        // Edit1 has no border; the others the sunken edge of an edit box.
        if (layout.control == Control::Edit1) edit->setFrame(false);
        widget = edit;
        break;
      }
      case Kind::kButton: {
        auto* button = new QPushButton(caption, parent);
        // Enter presses a focused button; elsewhere the window's default.
        button->setAutoDefault(true);
        if (layout.control == Control::btn_ok) {
          connect(button, &QPushButton::clicked, this, [this] {
            if (!controls_.at(Control::Panel1)->isHidden()) form_.btn_okClick();
          });
        } else {
          connect(button, &QPushButton::clicked, this, [this] { form_.Button1Click(); });
        }
        widget = button;
        break;
      }
      case Kind::kCheckBox: widget = new QCheckBox(caption, parent); break;
    }
    const std::string_view name = ControlName(layout.control);
    widget->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    widget->setGeometry(layout.left, layout.top, layout.width, layout.height);
    widget->setFont(layout.font == Font::kCode ? codeFont : formFont);
    QPalette palette = widget->palette();
    switch (layout.colour) {
      case Colour::kBlack:
      case Colour::kRed: {
        const QColor colour = layout.colour == Colour::kRed ? QColor(0xFF, 0, 0) : QColor(0, 0, 0);
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        break;
      }
      case Colour::kCream:
        palette.setColor(QPalette::Base, kCream);
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        break;
      case Colour::kDefault: break;
    }
    // Edit1 sits on the panel's button face.
    if (layout.control == Control::Edit1)
      palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
    if (const std::string_view hint = HintOf(layout); !hint.empty()) widget->setToolTip(Text(hint));
    if (layout.kind == Kind::kLabel || layout.kind == Kind::kEdit) widget->installEventFilter(this);
    // Panel1 shows at start, Panel2 is hidden; the rest follow their panel.
    widget->setVisible(layout.control != Control::Panel2);
    controls_[layout.control] = widget;
    if (layout.kind == Kind::kLabel) FitLabelToCaption(layout.control);
  }
  // Tab order within each panel; Panel2's (tab order 0) comes first.
  setTabOrder(controls_.at(Control::Edit1), controls_.at(Control::edt));
  setTabOrder(controls_.at(Control::edt), controls_.at(Control::Button1));
  setTabOrder(controls_.at(Control::Button1), controls_.at(Control::edit_name));
  setTabOrder(controls_.at(Control::edit_name), controls_.at(Control::btn_ok));
  setTabOrder(controls_.at(Control::btn_ok), controls_.at(Control::chk_CM));
}

void MainWindow::FitLabelToCaption(Control label) {
  // A label shows its whole caption: from its place's left and top it grows
  // to the extent of its text in its font, line breaks included.
  auto* widget = static_cast<QLabel*>(controls_.at(label));
  const ControlLayout& layout = LayoutOf(label);
  const QRect extent =
      QFontMetrics(widget->font())
          .boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::TextExpandTabs, widget->text());
  widget->resize(std::max(layout.width, extent.width()), std::max(layout.height, extent.height()));
}

void MainWindow::FitToVisiblePanels() {
  const auto showing = [&](Control panel) { return !controls_.at(panel)->isHidden(); };
  const PanelArrangement arrangement =
      ArrangePanels(showing(Control::Panel1), showing(Control::Panel2));
  if (arrangement.clientWidth == 0) return;
  for (const Control panel : {Control::Panel1, Control::Panel2}) {
    if (!showing(panel)) continue;
    const ControlLayout& layout = LayoutOf(panel);
    controls_.at(panel)->move(layout.left, layout.top - arrangement.shift);
  }
  setFixedSize(arrangement.clientWidth, arrangement.clientHeight);
}

Control MainWindow::ControlOf(const QObject* widget) const {
  for (const auto& [control, candidate] : controls_) {
    if (candidate == widget) return control;
  }
  return Control::Panel1;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    // The control handles the double click first (an edit box selects a
    // word), then the dialog's handler runs.
    const Control control = ControlOf(watched);
    QMetaObject::invokeMethod(
        this,
        [this, control] {
          switch (control) {
            case Control::edt: form_.edtDblClick(); break;
            case Control::Edit1: form_.Edit1DblClick(); break;
            case Control::Label4: form_.Label4DblClick(); break;
            case Control::Label5: form_.Label5DblClick(); break;
            case Control::Label1: form_.Label1DblClick(); break;
            default: break;
          }
        },
        Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter that no control took: the default button, while it shows.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      !controls_.at(Control::Panel1)->isHidden()) {
    static_cast<QPushButton*>(controls_.at(Control::btn_ok))->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

std::string MainWindow::GetText(Control control) {
  QWidget* widget = controls_.at(control);
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    text = edit->text();
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    text = label->property(kCaptionProperty).toString();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    text = button->text();
  }
  return text.toStdString();
}

void MainWindow::SetText(Control control, std::string_view text) {
  QWidget* widget = controls_.at(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(Text(text));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setProperty(kCaptionProperty, Text(text));
    label->setText(ShownCaption(text));
    FitLabelToCaption(control);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(Text(text));
  }
}

void MainWindow::Show(Control control) {
  controls_.at(control)->show();
  if (LayoutOf(control).kind == Kind::kPanel) FitToVisiblePanels();
}

void MainWindow::Hide(Control control) {
  controls_.at(control)->hide();
  if (LayoutOf(control).kind == Kind::kPanel) FitToVisiblePanels();
}

// As a Windows owner window is activated again when the box or window it
// opened closes, with the focus on the control that had it: not every
// window manager (nor the offscreen platform) gives it back by itself.
class MainWindow::KeyboardKeeper {
 public:
  // The window's own focus child: right after another box the window may
  // not be active again yet.
  explicit KeyboardKeeper(MainWindow& window) : window_(window), focus_(window.focusWidget()) {}
  ~KeyboardKeeper() {
    window_.activateWindow();
    if (focus_ != nullptr && focus_->isVisible()) focus_->setFocus(Qt::ActiveWindowFocusReason);
  }
  KeyboardKeeper(const KeyboardKeeper&) = delete;
  KeyboardKeeper& operator=(const KeyboardKeeper&) = delete;

 private:
  MainWindow& window_;
  QPointer<QWidget> focus_;
};

void MainWindow::SetFocus(Control control) {
  // Also after a box without an owner: the window takes the keyboard back.
  activateWindow();
  controls_.at(control)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SelectAll(Control control) {
  if (auto* edit = qobject_cast<QLineEdit*>(controls_.at(control))) edit->selectAll();
}

bool MainWindow::IsChecked(Control control) {
  const auto* box = qobject_cast<QCheckBox*>(controls_.at(control));
  return box != nullptr && box->isChecked();
}

bool MainWindow::ConfirmYesNo(std::string_view caption, std::string_view text) {
  QMessageBox box(QMessageBox::Warning, Text(caption), Text(text),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  box.setWindowModality(Qt::ApplicationModal);
  const KeyboardKeeper keeper(*this);
  return box.exec() == QMessageBox::Yes;
}

void MainWindow::ShowRefusal(std::string_view caption, std::string_view text) {
  // The system box with no owner window.
  QMessageBox box(QMessageBox::Warning, Text(caption), Text(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  const KeyboardKeeper keeper(*this);
  box.exec();
}

void MainWindow::ShowInformation(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, Text(texts::kApplicationTitle), Text(text), QMessageBox::Ok,
                  this);
  const KeyboardKeeper keeper(*this);
  box.exec();
}

bool MainWindow::SetClipboardText(std::string_view text) {
  // QClipboard::setText reports nothing; what the clipboard holds after it
  // is read back.
  const QString wanted = Text(text);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(wanted);
  return clipboard->text() == wanted;
}

void MainWindow::SetHintHidePause(int milliseconds) {
  hintHidePause_ = milliseconds;
  for (const ControlLayout& layout : kControls) {
    if (layout.hint) controls_.at(layout.control)->setToolTipDuration(milliseconds);
  }
}

void MainWindow::ShowQRCodeWindow() {
  auto* window = new QRCodeWindow(this, [this] { return GetText(Control::edt); });
  qrCodeWindows_.push_back(window);
  const KeyboardKeeper keeper(*this);
  window->exec();
}

}  // namespace mc::qt
