// The main dialog frm_getuserinfo as a Win32 window: the toolkit that the
// dialog logic drives, and the window that forwards its events to it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hard.h"
#include "app/toolkit.h"

namespace mc::win32 {

class QRCodeWindow;

class MainWindow final : public DialogToolkit {
 public:
  explicit MainWindow(HINSTANCE instance);
  ~MainWindow() override;

  // Creates the window, centred on the screen, and runs FormCreate.
  bool Create();
  HWND Handle() const { return window_; }
  // Runs the message loop until the window closes.
  int Run();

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
  void SetClipboardText(std::string_view text) override;
  void SetHintHidePause(int milliseconds) override;
  void ShowQRCodeWindow() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK EditDoubleClickProc(HWND window, UINT message, WPARAM w, LPARAM l,
                                              UINT_PTR id, DWORD_PTR self);
  LRESULT HandleMessage(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  void FitToVisiblePanel();
  void OnCommand(int id, int code);
  HBRUSH OnColour(HDC dc, HWND control);
  HWND Window(Control control) const { return controls_.at(control); }

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  std::map<Control, HWND> controls_;
  HFONT formFont_ = nullptr, codeFont_ = nullptr;
  HBRUSH creamBrush_ = nullptr;
  Tfrm_getuserinfo form_;
  std::vector<std::unique_ptr<QRCodeWindow>> qrWindows_;  // live until the program ends
};

}  // namespace mc::win32
