// frm_QRCode as a Win32 window: owned by the application window like the
// main dialog, modal over that dialog, its paint box showing Tfrm_QRCode's
// module image scaled up without blending.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/QRCodeWindow.h"

namespace mc::win32 {

class QRCodeWindow {
 public:
  QRCodeWindow(HINSTANCE instance, HWND application, HWND mainForm,
               std::function<std::string()> readMachineCode);
  ~QRCodeWindow();
  QRCodeWindow(const QRCodeWindow&) = delete;
  QRCodeWindow& operator=(const QRCodeWindow&) = delete;

  // Shows the window and returns when it is closed (then hidden).
  void ShowModal();
  HWND Handle() const { return window_; }
  HWND PaintBox() const { return paintBox_; }
  const Tfrm_QRCode& Form() const { return form_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PaintBoxProc(HWND window, UINT message, WPARAM w, LPARAM l);
  void PaintBox1Paint(HDC dc);

  HINSTANCE instance_;
  HWND application_;
  HWND mainForm_;
  HWND window_ = nullptr;
  HWND paintBox_ = nullptr;
  bool open_ = false;
  Tfrm_QRCode form_;
};

}  // namespace mc::win32
