#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "app/layout.h"
#include "app/texts.h"
#include "app/win32/qr_code_window.h"
#include "app/win32/window_object.h"
#include "win32/wide_text.h"

namespace mc::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"Tfrm_getuserinfo";
constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr COLORREF kCream = RGB(0xFF, 0xFB, 0xF0);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kBlack = RGB(0x00, 0x00, 0x00);
// About a second of tries at a clipboard that another program holds.
constexpr int kClipboardOpenAttempts = 20;
constexpr DWORD kClipboardRetryPauseMs = 50;

int ControlId(Control control) {
  // btn_ok answers IDOK, so Enter presses it as the default button.
  return control == Control::btn_ok ? IDOK : 100 + static_cast<int>(control);
}

bool IsPushButton(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(className, L"BUTTON") == 0 &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, MachineIdSources& sources)
    : instance_(instance), form_(*this, sources) {}

MainWindow::~MainWindow() {
  qrCodeWindows_.clear();
  if (window_) DestroyWindow(window_);
  if (application_) DestroyWindow(application_);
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
  WNDCLASSEXW applicationClass = windowClass;
  applicationClass.lpfnWndProc = ApplicationProc;
  applicationClass.lpszClassName = kApplicationClass;
  RegisterClassExW(&applicationClass);

  // The application window: titled, visible for the task bar but of no
  // size, so nothing of it shows. The dialog it owns has no button there.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN),
            screenHeight = GetSystemMetrics(SM_CYSCREEN);
  application_ =
      CreateWindowExW(0, kApplicationClass, Wide(texts::kApplicationTitle).c_str(),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                      screenWidth / 2, screenHeight / 2, 0, 0, nullptr, nullptr, instance_, this);
  if (application_ == nullptr) return false;

  // Single fixed border, system menu and minimise only.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT frame{0, 0, kDialogClientWidth, kDialogClientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = CreateWindowExW(0, kWindowClass, Wide(texts::kMainCaption).c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                            frame.bottom - frame.top, application_, nullptr, instance_, this);
  if (window_ == nullptr) return false;
  CreateControls();
  form_.FormCreate();
  FitToVisiblePanels();
  // Centred on the screen.
  RECT bounds;
  GetWindowRect(window_, &bounds);
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  SetWindowPos(window_, nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  activeControl_ = Window(Control::edit_name);
  ShowWindow(application_, SW_SHOWNOACTIVATE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetFocus(Control::edit_name);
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
    const bool panel = layout.kind == Kind::kPanel;
    HWND parent = panel ? window_ : Window(layout.parent);
    const bool tabStop = layout.tabOrder >= 0 && !panel;
    DWORD style = WS_CHILD | (tabStop ? WS_TABSTOP : 0);
    DWORD exStyle = 0;
    const wchar_t* className = L"STATIC";
    switch (layout.kind) {
      case Kind::kPanel:
        className = kPanelClass;
        style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
        exStyle = WS_EX_CONTROLPARENT;
        break;
      case Kind::kLabel: style |= SS_NOTIFY | SS_LEFT | SS_NOPREFIX; break;
      case Kind::kEdit:
        className = L"EDIT";
        style |= ES_AUTOHSCROLL;
        if (layout.control == Control::edt) style |= ES_READONLY;
        // Edit1 has no border; the others the sunken edge of an edit box.
        if (layout.control != Control::Edit1) exStyle |= WS_EX_CLIENTEDGE;
        break;
      case Kind::kButton:
        className = L"BUTTON";
        style |= layout.control == Control::btn_ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        break;
      case Kind::kCheckBox:
        className = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
        break;
    }
    // Panel1 shows at start, Panel2 is hidden; the rest follow their panel.
    if (layout.control != Control::Panel2) style |= WS_VISIBLE;
    HWND control =
        CreateWindowExW(exStyle, className, Wide(CaptionOf(layout.control)).c_str(), style,
                        layout.left, layout.top, layout.width, layout.height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(layout.control))),
                        instance_, nullptr);
    controls_[layout.control] = control;
    SendMessageW(control, WM_SETFONT,
                 reinterpret_cast<WPARAM>(layout.font == Font::kCode ? codeFont_ : formFont_),
                 FALSE);
    if (layout.kind == Kind::kLabel) FitLabelToCaption(layout.control);
    if (layout.kind == Kind::kEdit) {
      SetWindowSubclass(control, EditDoubleClickProc, 1, reinterpret_cast<DWORD_PTR>(this));
      // No box cuts what is typed or pasted in it (an edit box takes 30000
      // characters from the keyboard unless told otherwise): the dialog
      // refuses a name over its limit itself. 0: the most a box can hold.
      SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    }
    if (layout.hint) {
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = parent;
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      const std::wstring hint = Wide(HintOf(layout));
      tool.lpszText = const_cast<wchar_t*>(hint.c_str());
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
  // The controls were made in tab order within each panel; the panels'
  // own order puts Panel2 (tab order 0) before Panel1.
  SetWindowPos(Window(Control::Panel2), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void MainWindow::FitLabelToCaption(Control label) {
  // A label shows its whole caption: from its place's left and top it grows
  // to the extent of its text in its font, line breaks included.
  HWND control = Window(label);
  const ControlLayout& layout = LayoutOf(label);
  const std::wstring caption = WindowText(control);
  HDC dc = GetDC(control);
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &extent,
            DT_CALCRECT | DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  SetWindowPos(control, nullptr, 0, 0, std::max<int>(layout.width, extent.right),
               std::max<int>(layout.height, extent.bottom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::FitToVisiblePanels() {
  const auto showing = [&](Control panel) {
    return (GetWindowLongPtrW(Window(panel), GWL_STYLE) & WS_VISIBLE) != 0;
  };
  const PanelArrangement arrangement =
      ArrangePanels(showing(Control::Panel1), showing(Control::Panel2));
  if (arrangement.clientWidth == 0) return;
  for (const Control panel : {Control::Panel1, Control::Panel2}) {
    if (!showing(panel)) continue;
    const ControlLayout& layout = LayoutOf(panel);
    SetWindowPos(Window(panel), nullptr, layout.left, layout.top - arrangement.shift, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame{0, 0, arrangement.clientWidth, arrangement.clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT MainWindow::DefaultButton() const {
  // Enter presses the focused push button, else btn_ok while it shows.
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window_, focus) && IsPushButton(focus)) {
    return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
  }
  if (IsWindowVisible(Window(Control::Panel1))) return MAKELRESULT(IDOK, DC_HASDEFID);
  return 0;
}

int MainWindow::Run() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (HandleDialogKeys(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

bool MainWindow::HandleDialogKeys(MSG& message) {
  return window_ != nullptr && IsDialogMessageW(window_, &message);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Both top-level windows are created with this object as their parameter.
  MainWindow* self = WindowObject<MainWindow>(window, message, l);
  if (message == WM_NCCREATE && self) self->window_ = window;
  return self ? self->HandleMessage(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK MainWindow::ApplicationProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  MainWindow* self = WindowObject<MainWindow>(window, message, l);
  switch (message) {
    case WM_ACTIVATE:
      // Activated from the task bar: the window the user last worked in
      // takes over, or the box or QR window that holds the dialog up.
      if (LOWORD(w) != WA_INACTIVE && self && self->window_) {
        HWND target = GetLastActivePopup(window);
        if (target == window) target = self->window_;
        if (!IsWindowEnabled(target)) target = GetLastActivePopup(target);
        if (IsWindowVisible(target)) SetActiveWindow(target);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (self && self->window_) {
        PostMessageW(self->window_, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

// Panels hand their children's notices and colour requests to the window,
// and have the window's font.
LRESULT CALLBACK MainWindow::PanelProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_GETFONT:
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: return SendMessageW(GetParent(window), message, w, l);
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
    case WM_COMMAND: OnCommand(LOWORD(w), HIWORD(w)); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      return reinterpret_cast<LRESULT>(
          OnColour(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l)));
    case DM_GETDEFID: return DefaultButton();
    case WM_GETFONT: return reinterpret_cast<LRESULT>(formFont_);
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) activeControl_ = focus;
      } else if (activeControl_ != nullptr && IsWindowVisible(activeControl_)) {
        ::SetFocus(activeControl_);
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // Minimised, the program goes to the task bar with its application
      // window, which hides the windows it owns.
      if ((w & 0xFFF0) == SC_MINIMIZE) {
        ShowWindow(application_, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(window_); return 0;
    case WM_DESTROY:
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

void MainWindow::OnCommand(int id, int code) {
  if (id == IDOK && (code == BN_CLICKED || code == 0)) {
    if (IsWindowVisible(Window(Control::Panel1))) form_.btn_okClick();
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
      case Colour::kCream:
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, kCream);
        return creamBrush_;
      case Colour::kRed:
      case Colour::kBlack:
        SetTextColor(dc, layout.colour == Colour::kRed ? kRed : kBlack);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return GetSysColorBrush(COLOR_BTNFACE);
      case Colour::kDefault: break;
    }
    if (layout.kind == Kind::kEdit) return GetSysColorBrush(COLOR_WINDOW);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  return GetSysColorBrush(COLOR_BTNFACE);
}

std::string MainWindow::GetText(Control control) { return Utf8(WindowText(Window(control))); }

void MainWindow::SetText(Control control, std::string_view text) {
  SetWindowTextW(Window(control), Wide(text).c_str());
  if (LayoutOf(control).kind == Kind::kLabel) FitLabelToCaption(control);
}

void MainWindow::Show(Control control) {
  ShowWindow(Window(control), SW_SHOW);
  if (LayoutOf(control).kind == Kind::kPanel) FitToVisiblePanels();
}

void MainWindow::Hide(Control control) {
  ShowWindow(Window(control), SW_HIDE);
  if (LayoutOf(control).kind == Kind::kPanel) FitToVisiblePanels();
}

void MainWindow::SetFocus(Control control) {
  // Also what the window gives back when a box over it closes.
  activeControl_ = Window(control);
  ::SetFocus(activeControl_);
}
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

bool MainWindow::SetClipboardText(std::string_view text) {
  // The memory first: where it cannot be had, the clipboard keeps what it
  // holds rather than being emptied for nothing.
  const std::wstring wide = Wide(text);
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  void* place = GlobalLock(memory);
  if (place == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::memcpy(place, wide.c_str(), bytes);
  GlobalUnlock(memory);
  // Another program may hold the clipboard open for a moment (a clipboard
  // manager, a remote desktop copying it over): a few tries, then the
  // dialog tells the user.
  bool opened = false;
  for (int attempt = 0; attempt < kClipboardOpenAttempts && !opened; ++attempt) {
    if (attempt > 0) Sleep(kClipboardRetryPauseMs);
    opened = OpenClipboard(window_) != FALSE;
  }
  const bool set =
      opened && EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (opened) CloseClipboard();
  // The clipboard owns the memory only once it took it.
  if (!set) GlobalFree(memory);
  return set;
}

void MainWindow::SetHintHidePause(int milliseconds) {
  SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(milliseconds, 0));
}

void MainWindow::ShowQRCodeWindow() {
  qrCodeWindows_.push_back(std::make_unique<QRCodeWindow>(
      instance_, application_, window_, [this] { return GetText(Control::edt); }));
  qrCodeWindows_.back()->ShowModal();
}

}  // namespace mc::win32
