// The main dialog frm_getuserinfo as a Win32 window: the toolkit that the
// dialog logic drives, and the window that forwards its events to it. An
// application window of no size, titled with the application's title, owns it
// and carries the program's task-bar button, as a form's application does.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hard.h"
#include "app/toolkit.h"
#include "machineid/sources.h"

namespace mc::win32 {

class QRCodeWindow;

class MainWindow : public DialogToolkit {
 public:
  MainWindow(HINSTANCE instance, MachineIdSources& sources);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the application window and the dialog, centred on the screen,
  // runs FormCreate and shows the dialog with the focus on edit_name.
  bool Create();
  HWND Handle() const { return window_; }
  HWND ApplicationHandle() const { return application_; }
  HWND ControlHandle(Control control) const { return controls_.at(control); }
  // The QR code windows opened so far; each lives until the program ends.
  const std::vector<std::unique_ptr<QRCodeWindow>>& QRCodeWindows() const { return qrCodeWindows_; }
  // Runs the message loop until the window closes.
  int Run();
  // What the loop does first with each message: Tab, and Enter for the
  // default button. True when the message was handled so.
  bool HandleDialogKeys(MSG& message);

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

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK EditDoubleClickProc(HWND window, UINT message, WPARAM w, LPARAM l,
                                              UINT_PTR id, DWORD_PTR self);
  LRESULT HandleMessage(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  void FitLabelToCaption(Control label);
  void FitToVisiblePanels();
  LRESULT DefaultButton() const;
  void OnCommand(int id, int code);
  HBRUSH OnColour(HDC dc, HWND control);
  HWND Window(Control control) const { return controls_.at(control); }

  HINSTANCE instance_;
  HWND application_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  // The control that has the focus while the window is active, given back
  // when the window is activated again, as a form keeps its active control.
  HWND activeControl_ = nullptr;
  std::map<Control, HWND> controls_;
  HFONT formFont_ = nullptr, codeFont_ = nullptr;
  HBRUSH creamBrush_ = nullptr;
  Tfrm_getuserinfo form_;
  std::vector<std::unique_ptr<QRCodeWindow>> qrCodeWindows_;  // live until the program ends
};

}  // namespace mc::win32
