// The main dialog frm_getuserinfo as a Qt window: the toolkit that the
// dialog logic drives, built from the dialog's control table, and the
// widget that forwards its events to that logic.
#pragma once

#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hard.h"
#include "app/toolkit.h"
#include "machineid/sources.h"

class QLabel;

namespace mc::qt {

class QRCodeWindow;

class MainWindow final : public QWidget, public DialogToolkit {
 public:
  explicit MainWindow(MachineIdSources& sources);
  ~MainWindow() override;

  // Builds the controls, runs FormCreate, centres the window on the screen
  // and shows it with the focus on edit_name.
  void Create();
  QWidget* ControlWidget(Control control) const { return controls_.at(control); }
  // The QR code windows opened so far; each lives until the program ends.
  const std::vector<QRCodeWindow*>& QRCodeWindows() const { return qrCodeWindows_; }
  int HintHidePause() const { return hintHidePause_; }

  std::string GetText(Control control) override;
  void SetText(Control control, std::string_view text) override;
  void Show(Control control) override;
  void Hide(Control control) override;
  void SetFocus(Control control) override;
  void SelectAll(Control control) override;
  bool IsChecked(Control control) override;
  bool ConfirmYesNo(std::string_view caption, std::string_view text) override;
  void ShowRefusal(std::string_view caption, std::string_view text) override;
  void ShowInformation(std::string_view text) override;
  bool SetClipboardText(std::string_view text) override;
  void SetHintHidePause(int milliseconds) override;
  void ShowQRCodeWindow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void FitLabelToCaption(Control label);
  void FitToVisiblePanels();
  class KeyboardKeeper;

  Control ControlOf(const QObject* widget) const;

  std::map<Control, QWidget*> controls_;
  int hintHidePause_ = 0;
  Tfrm_getuserinfo form_;
  std::vector<QRCodeWindow*> qrCodeWindows_;  // children of this window
};

}  // namespace mc::qt
