#include "app/win32/main_window.h"

#include <commctrl.h>

#include <cstring>

#include "app/texts.h"
#include "app/win32/layout.h"
#include "app/win32/qr_code_window.h"
#include "app/win32/wide_text.h"
#include "branding.h"

namespace mc::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Tfrm_getuserinfo";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr COLORREF kCream = RGB(0xFF, 0xFB, 0xF0);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kBlack = RGB(0x00, 0x00, 0x00);

int ControlId(Control control) {
  // btn_ok answers IDOK, so Enter presses it as the default button.
  return control == Control::btn_ok ? IDOK : 100 + static_cast<int>(control);
}

const ControlLayout& LayoutOf(Control control) {
  for (const ControlLayout& layout : kControls) {
    if (layout.control == control) return layout;
  }
  return kControls[0];
}

std::wstring Caption(Control control) {
  switch (control) {
    case Control::Label1: return Wide(texts::kLabel1);
    case Control::btn_ok: return Wide(texts::kBtnOk);
    case Control::chk_CM: return Wide(texts::kChkCM);
    case Control::Label2: return Wide(texts::kLabel2);
    case Control::Edit1: return Wide(ContactEmailAddress);
    case Control::Label4: return Wide(texts::Label4Caption());
    case Control::Label5: return Wide(texts::Label5Caption());
    case Control::Button1: return Wide(texts::kButton1);
    case Control::Label3: return Wide(texts::kLabel3);
    default: return L"";
  }
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance), form_(*this) {}

MainWindow::~MainWindow() {
  if (formFont_) DeleteObject(formFont_);
  if (codeFont_) DeleteObject(codeFont_);
  if (creamBrush_) DeleteObject(creamBrush_);
}

bool MainWindow::Create() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(1));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  WNDCLASSEXW panelClass = windowClass;
  panelClass.lpfnWndProc = PanelProc;
  panelClass.hIcon = nullptr;
  panelClass.lpszClassName = kPanelClass;
  RegisterClassExW(&panelClass);

  // Single fixed border, system menu and minimise only.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT frame{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = CreateWindowExW(0, kWindowClass, Wide(texts::kMainCaption).c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                            nullptr, instance_, this);
  if (window_ == nullptr) return false;
  CreateControls();
  form_.FormCreate();
  FitToVisiblePanel();
  // Centred on the screen.
  RECT bounds;
  GetWindowRect(window_, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOW);
  ::SetFocus(Window(Control::edit_name));
  return true;
}

void MainWindow::CreateControls() {
  // 宋体 (SimSun), GB2312, 14 px for the form and the labels; 仿宋 16 px for edt.
  formFont_ = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          Wide(texts::kFormFontFace).c_str());
  codeFont_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          Wide(texts::kCodeFontFace).c_str());
  creamBrush_ = CreateSolidBrush(kCream);
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                             nullptr, instance_, nullptr);
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);

  for (const ControlLayout& layout : kControls) {
    const bool panel = layout.kind == Kind::Panel;
    HWND parent = panel ? window_ : Window(layout.parent);
    const bool tabStop = layout.tabOrder >= 0 && !panel;
    DWORD style = WS_CHILD | (tabStop ? WS_TABSTOP : 0);
    DWORD exStyle = 0;
    const wchar_t* className = L"STATIC";
    switch (layout.kind) {
      case Kind::Panel:
        className = kPanelClass;
        style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
        exStyle = WS_EX_CONTROLPARENT;
        break;
      case Kind::Label: style |= SS_NOTIFY | SS_LEFT; break;
      case Kind::Edit:
        className = L"EDIT";
        style |= ES_AUTOHSCROLL;
        if (layout.control == Control::edt) style |= ES_READONLY;
        // Edit1 has no border; the others the sunken edge of an edit box.
        if (layout.control != Control::Edit1) exStyle |= WS_EX_CLIENTEDGE;
        break;
      case Kind::Button:
        className = L"BUTTON";
        style |= layout.control == Control::btn_ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
      case Kind::CheckBox:
        className = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
        break;
    }
    // Panel1 shows at start, Panel2 is hidden; the rest follow their panel.
    if (layout.control != Control::Panel2) style |= WS_VISIBLE;
    HWND control = CreateWindowExW(exStyle, className, Caption(layout.control).c_str(), style, layout.left,
                                   layout.top, layout.width, layout.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(layout.control))),
                                   instance_, nullptr);
    controls_[layout.control] = control;
    SendMessageW(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(layout.font == Font::Code ? codeFont_ : formFont_), FALSE);
    if (layout.kind == Kind::Edit) SetWindowSubclass(control, EditDoubleClickProc, 1, reinterpret_cast<DWORD_PTR>(this));
    if (layout.hint) {
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = parent;
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      const std::wstring hint = Wide(layout.control == Control::Button1 ? texts::kButton1Hint : texts::kCopyHint);
      tool.lpszText = const_cast<wchar_t*>(hint.c_str());
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  // The controls were made in tab order within each panel; the panels'
  // own order puts Panel2 (tab order 0) before Panel1.
  SetWindowPos(Window(Control::Panel2), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void MainWindow::FitToVisiblePanel() {
  // Auto-size: the client area takes the extent of the panel showing, the
  // panel moved up to the top edge.
  const Control visible = IsWindowVisible(Window(Control::Panel2)) ? Control::Panel2 : Control::Panel1;
  const ControlLayout& layout = LayoutOf(visible);
  SetWindowPos(Window(visible), nullptr, layout.left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT frame{0, 0, layout.left + layout.width, layout.height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER);
}

int MainWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window_, &message)) continue;  // Tab, and Enter for btn_ok
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->HandleMessage(message, w, l) : DefWindowProcW(window, message, w, l);
}

// Panels hand their children's notices and colour requests to the window.
LRESULT CALLBACK MainWindow::PanelProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(window), message, w, l);
  }
  return DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK MainWindow::EditDoubleClickProc(HWND window, UINT message, WPARAM w, LPARAM l,
                                                 UINT_PTR, DWORD_PTR data) {
  if (message == WM_LBUTTONDBLCLK) {
    auto* self = reinterpret_cast<MainWindow*>(data);
    const LRESULT result = DefSubclassProc(window, message, w, l);
    if (window == self->Window(Control::edt)) self->form_.edtDblClick();
    if (window == self->Window(Control::Edit1)) self->form_.Edit1DblClick();
    return result;
  }
  return DefSubclassProc(window, message, w, l);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(w), HIWORD(w));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<LRESULT>(OnColour(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l)));
    case WM_CLOSE:
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

void MainWindow::OnCommand(int id, int code) {
  if (id == IDOK && (code == BN_CLICKED || code == 0)) {
    if (IsWindowVisible(Window(Control::Panel1))) {
      form_.btn_okClick();
      FitToVisiblePanel();
    }
  } else if (id == ControlId(Control::Button1) && code == BN_CLICKED) {
    form_.Button1Click();
  } else if (code == STN_DBLCLK) {
    if (id == ControlId(Control::Label4)) form_.Label4DblClick();
    if (id == ControlId(Control::Label5)) form_.Label5DblClick();
    if (id == ControlId(Control::Label1)) form_.Label1DblClick();
  }
}

HBRUSH MainWindow::OnColour(HDC dc, HWND control) {
  for (const ControlLayout& layout : kControls) {
    if (controls_[layout.control] != control) continue;
    switch (layout.colour) {
      case Colour::Cream:
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, kCream);
        return creamBrush_;
      case Colour::Red:
      case Colour::Black:
        SetTextColor(dc, layout.colour == Colour::Red ? kRed : kBlack);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
      case Colour::Default: break;
    }
    if (layout.kind == Kind::Edit) return GetSysColorBrush(COLOR_WINDOW);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  return GetSysColorBrush(COLOR_BTNFACE);
}

std::string MainWindow::GetText(Control control) { return Utf8(WindowText(Window(control))); }

void MainWindow::SetText(Control control, std::string_view text) {
  SetWindowTextW(Window(control), Wide(text).c_str());
}

void MainWindow::Show(Control control) { ShowWindow(Window(control), SW_SHOW); }
void MainWindow::Hide(Control control) { ShowWindow(Window(control), SW_HIDE); }
void MainWindow::SetFocus(Control control) { ::SetFocus(Window(control)); }
void MainWindow::SelectAll(Control control) { SendMessageW(Window(control), EM_SETSEL, 0, -1); }

bool MainWindow::IsChecked(Control control) {
  return SendMessageW(Window(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool MainWindow::ConfirmYesNo(std::string_view caption, std::string_view text) {
  return MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON1 | MB_APPLMODAL) == IDYES;
}

void MainWindow::ShowRefusal(std::string_view caption, std::string_view text) {
  // The system box with no owner window.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONWARNING);
}

void MainWindow::ShowInformation(std::string_view text) {
  MessageBoxW(window_, Wide(text).c_str(), Wide(texts::kApplicationTitle).c_str(), MB_OK);
}

void MainWindow::SetClipboardText(std::string_view text) {
  const std::wstring wide = Wide(text);
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

void MainWindow::SetHintHidePause(int milliseconds) {
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(milliseconds, 0));
}

void MainWindow::ShowQRCodeWindow() {
  qrWindows_.push_back(std::make_unique<QRCodeWindow>(instance_, window_,
                                                      [this] { return GetText(Control::edt); }));
  qrWindows_.back()->ShowModal();
}

}  // namespace mc::win32
