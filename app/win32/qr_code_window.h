// frm_QRCode as a Win32 window: modal over the main dialog, its paint box
// showing Tfrm_QRCode's module image scaled up without blending.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/QRCodeWindow.h"

namespace mc::win32 {

class QRCodeWindow {
 public:
  QRCodeWindow(HINSTANCE instance, HWND owner, std::function<std::string()> readMachineCode);
  ~QRCodeWindow();
  QRCodeWindow(const QRCodeWindow&) = delete;
  QRCodeWindow& operator=(const QRCodeWindow&) = delete;

  // Shows the window and returns when it is closed (then hidden).
  void ShowModal();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PaintBoxProc(HWND window, UINT message, WPARAM w, LPARAM l);
  void PaintBox1Paint(HDC dc);

  HINSTANCE instance_;
  HWND owner_;
  HWND window_ = nullptr;
  HWND paintBox_ = nullptr;
  bool open_ = false;
  Tfrm_QRCode form_;
};

}  // namespace mc::win32
