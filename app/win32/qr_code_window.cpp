#include "app/win32/qr_code_window.h"

#include <vector>

#include "app/texts.h"
#include "win32/wide_text.h"
#include "app/win32/window_object.h"

namespace mc::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Tfrm_QRCode";
constexpr wchar_t kPaintBoxClass[] = L"TPaintBox";

void RegisterClasses(HINSTANCE instance, WNDPROC windowProc, WNDPROC paintBoxProc) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  windowClass.hIcon = nullptr;
  windowClass.lpfnWndProc = paintBoxProc;
  windowClass.hbrBackground = nullptr;  // the paint handler fills it
  windowClass.lpszClassName = kPaintBoxClass;
  RegisterClassExW(&windowClass);
}

}  // namespace

QRCodeWindow::QRCodeWindow(HINSTANCE instance, HWND application, HWND mainForm,
                           std::function<std::string()> readMachineCode)
    : instance_(instance),
      application_(application),
      mainForm_(mainForm),
      form_(std::move(readMachineCode)) {
  RegisterClasses(instance_, WindowProc, PaintBoxProc);
  // Dialog border, system menu and minimise; client 534 x 303.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_DLGFRAME;
  RECT frame{0, 0, Tfrm_QRCode::kClientWidth, Tfrm_QRCode::kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Centred over the main form.
  RECT ownerBounds;
  GetWindowRect(mainForm_, &ownerBounds);
  const int left = ownerBounds.left + (ownerBounds.right - ownerBounds.left - width) / 2;
  const int top = ownerBounds.top + (ownerBounds.bottom - ownerBounds.top - height) / 2;
  window_ =
      CreateWindowExW(WS_EX_DLGMODALFRAME, kWindowClass, Wide(texts::kQRCodeCaption).c_str(), style,
                      left, top, width, height, application_, nullptr, instance_, this);
  paintBox_ =
      CreateWindowExW(0, kPaintBoxClass, L"", WS_CHILD | WS_VISIBLE, Tfrm_QRCode::kPaintBoxLeft,
                      Tfrm_QRCode::kPaintBoxTop, Tfrm_QRCode::kPaintBoxSide,
                      Tfrm_QRCode::kPaintBoxSide, window_, nullptr, instance_, this);
  form_.FormCreate();
  InvalidateRect(paintBox_, nullptr, TRUE);
}

QRCodeWindow::~QRCodeWindow() {
  form_.FormDestroy();
  if (window_) DestroyWindow(window_);
}

void QRCodeWindow::ShowModal() {
  // Shown first, so that the dialog, deactivated with its focus in place,
  // keeps the control to give the focus back to; then the dialog is
  // disabled until the window closes.
  open_ = true;
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  EnableWindow(mainForm_, FALSE);
  MSG message;
  while (open_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The dialog is enabled again before this window goes, so that it is the
  // one activated.
  EnableWindow(mainForm_, TRUE);
  ShowWindow(window_, SW_HIDE);
  SetForegroundWindow(mainForm_);
}

LRESULT CALLBACK QRCodeWindow::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = WindowObject<QRCodeWindow>(window, message, l);
  switch (message) {
    case WM_CLOSE:
      // Closing hides the window (ShowModal, when its loop ends); it lives
      // until the program ends.
      if (self) self->open_ = false;
      PostMessageW(window, WM_NULL, 0, 0);  // wakes the modal loop to see it
      return 0;
    case WM_SYSCOMMAND:
      // Minimised, the whole program goes to the task bar.
      if ((w & 0xFFF0) == SC_MINIMIZE && self) {
        ShowWindow(self->application_, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(l);
      limits->ptMinTrackSize = {Tfrm_QRCode::kMinimumWidth, Tfrm_QRCode::kMinimumHeight};
      return 0;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK QRCodeWindow::PaintBoxProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = WindowObject<QRCodeWindow>(window, message, l);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (self) self->PaintBox1Paint(dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, w, l);
}

void QRCodeWindow::PaintBox1Paint(HDC dc) {
  RECT box;
  GetClientRect(paintBox_, &box);
  const TPaintPlan plan = form_.PaintBox1Paint(box.right, box.bottom);
  RECT fill{0, 0, plan.FillWidth, plan.FillHeight};
  FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (!plan.DrawImage) return;
  // The image as an 8-bit grey top-down DIB (rows of whole 32-bit words),
  // one pixel a module, stretched without blending so that every module is
  // a uniform block.
  const TModuleImage& image = form_.ModuleImage();
  constexpr int kDibRowAlignment = 4;
  const std::vector<std::uint8_t> pixels = GreyPixels(image, 1, kDibRowAlignment);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD greys[256];
  } info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = image.Width;
  info.header.biHeight = -image.Height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<BYTE>(i);
    info.greys[i] = RGBQUAD{level, level, level, 0};
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, plan.TargetWidth, plan.TargetHeight, 0, 0, image.Width, image.Height,
                pixels.data(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace mc::win32
