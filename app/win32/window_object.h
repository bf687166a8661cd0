// The C++ object behind a window: given as CreateWindowExW's last argument
// and kept in the window's user data from WM_NCCREATE on, so that its
// window procedure finds it from the first message to the last.
#pragma once

#include <windows.h>

namespace mc::win32 {

// The object of `window`, or nullptr for the messages before WM_NCCREATE.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace mc::win32
