// The real main window, made in this process and read back through Win32:
// places, fonts, colours, tab order, focus and the window's states. The
// message boxes are the real ones, answered by a timer of this thread as a
// user would click them. The numbers are the dialog's design as written.
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "app/QRCodeWindow.h"
#include "app/contacts.h"
#include "app/machine_code.h"
#include "app/win32/main_window.h"
#include "app/win32/qr_code_window.h"
#include "win32/wide_text.h"
#include "branding.h"
#include "issuer/decoded_code.h"
#include "tests/support/fake_sources.h"
#include "text/codepage.h"

namespace mc::win32 {
namespace {

// A message box or QR window as the answering timer found it.
struct SeenWindow {
  // The title bar's text, and the text of the message inside the box, both as UTF-8.
  std::string caption, text;
  HWND owner;
  SIZE dialogClient;  // the main window's client area while it was up
};

// Answers the boxes and closes the QR windows of this thread, in the order
// given, and records what it saw.
// How many boxes the Answerer has answered, for other threads to wait on.
std::atomic<int> boxesAnswered{0};

// A message box runs its own message loop inside the call that shows it, so the test's code stands
// still until the box closes. That loop also dispatches this thread's timer, and Tick answers from
// within it. Answers have to be queued before the action that opens the box.
class Answerer {
 public:
  Answerer() {
    // A timer callback gets no pointer of its own, so Tick finds the object through this static.
    // It has to be set before the timer starts, and it allows for one Answerer at a time.
    current_ = this;
    // Without a window the system picks the timer's id and returns it; KillTimer needs that id.
    timer_ = SetTimer(nullptr, 0, 30, &Answerer::Tick);
  }
  ~Answerer() {
    KillTimer(nullptr, timer_);
    // KillTimer does not take back a timer message already queued, so a late Tick has to find null
    // here and return.
    current_ = nullptr;
  }
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;
  HWND main = nullptr;                                   // the dialog whose client size is noted
  void Then(int answer) { answers_.push_back(answer); }  // IDYES, IDNO, IDOK, or IDCLOSE
  std::vector<SeenWindow> seen;
  // True once the queued answers are used up. A box with no answer left for it stays open and
  // keeps the test waiting, so queue as many answers as boxes are expected.
  bool Done() const { return answers_.empty(); }

 private:
  // Stores the first match and ends the enumeration by returning FALSE. Closed QR windows are
  // hidden but still exist, so without the visibility test one of them would be taken for the
  // window to answer.
  static BOOL CALLBACK Visit(HWND window, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    // #32770 is the system's class for dialogs, message boxes among them.
    const bool box = lstrcmpW(className, L"#32770") == 0;
    const bool qr = lstrcmpW(className, L"Tfrm_QRCode") == 0;
    if ((box || qr) && IsWindowVisible(window)) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }
  // Handles at most one window per tick: finds it, records it, then uses up one answer. With
  // nothing showing, the queue stays as it is and the next tick looks again.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Answerer* self = current_;
    if (self == nullptr || self->answers_.empty()) return;
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Visit, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) return;
    // Taken now because the main window may have another size by the time the test looks.
    RECT client;
    GetClientRect(self->main, &client);
    wchar_t text[512] = {};
    GetDlgItemTextW(window, 0xFFFF, text, 512);  // a message box's text
    self->seen.push_back({Utf8(WindowText(window)),
                          Utf8(text),
                          GetWindow(window, GW_OWNER),
                          {client.right, client.bottom}});
    const int answer = self->answers_.front();
    self->answers_.pop_front();
    const HWND box = window;
    // Counted before the answer is posted, so the count can rise while the box is still on the
    // screen. ClipboardHolder therefore also waits for the box to go.
    ++boxesAnswered;
    // Posted rather than sent, so that this callback returns before the window closes. Timer
    // messages come after posted ones, so the answer is handled before the next tick can find the
    // same box again.
    if (answer == IDCLOSE) {
      PostMessageW(box, WM_CLOSE, 0, 0);
    } else {
      // The command a box gets when its button is clicked, with the answer as the button's id.
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    }
  }

  static inline Answerer* current_ = nullptr;
  UINT_PTR timer_;
  std::deque<int> answers_;
};

std::string Text(HWND window) { return Utf8(WindowText(window)); }

// Window rectangles come in screen coordinates. The mapping treats the RECT as two points, top
// left and bottom right, and moves both into the parent's client area.
RECT PlaceInParent(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so its right and bottom are its width and height.
  return {client.right, client.bottom};
}

// The extent of a window's text in its own font, line breaks included.
SIZE TextExtent(HWND control) {
  const std::wstring text = WindowText(control);
  HDC dc = GetDC(control);
  // A fresh device context carries the system's default font, so the control's own has to be
  // selected or the measure would be of other glyphs.
  const HGDIOBJ previous =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT extent{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing, and DT_NOPREFIX counts an ampersand as a character of
  // its own.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  // The context must not be released with the control's font still selected in it.
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return {extent.right, extent.bottom};
}

// Gives an empty string when the clipboard holds no text. A clipboard that cannot be opened gives
// a marker instead, which then shows up in the failed comparison.
std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(clipboard not open)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // Copied while the memory is locked and the clipboard open, since the handle belongs to the
    // clipboard and not to this function.
    text = Utf8(static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard takes only movable memory. The extra character is the terminating zero that
  // CF_UNICODETEXT requires.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  // On success the system owns the memory, so it is not freed here.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// Dispatches what is queued, as the program's loop does, until none is left.
void Pump(MainWindow& window) {
  MSG message;
  // Ends after quiet passes about 10 ms apart. With an empty queue these are passes 0, 1 and 2; a
  // message sets idle back to 0, so two more quiet looks follow the pass that handled it. This
  // catches messages that handling others brings about.
  for (int idle = 0; idle < 3; ++idle) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      idle = 0;
      // A key taken as a dialog key is done with; dispatching it as well would act on it twice.
      if (window.HandleDialogKeys(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

const std::string kConfirmText = "请确定此电脑是您最终要用的电脑而非测试电脑！";

// Each test gets a new window on a machine whose drive, adapter and processor can all be read,
// with an Answerer ready but no answers queued.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources.serial = "WD-WCC4N1234567";
    sources.model = "WDC WD10EZEX-08WN4A0";
    sources.adapter = test_support::kAdapter;
    sources.processor = test_support::kProcessor;
    // A fatal failure in SetUp keeps the test body from running on a window that does not exist.
    ASSERT_TRUE(window.Create());
    // Tick measures this window, so it has to be set before the first box appears.
    answerer.main = window.Handle();
    Pump(window);
  }
  HWND Handle(Control control) const { return window.ControlHandle(control); }

  // Types the name and presses OK, the boxes answered as given.
  void PressOk(const std::wstring& name, std::initializer_list<int> answers) {
    SetWindowTextW(Handle(Control::edit_name), name.c_str());
    // Queued before the click, because the click does not return until the boxes it opens are
    // closed.
    for (int answer : answers) answerer.Then(answer);
    SendMessageW(Handle(Control::btn_ok), BM_CLICK, 0, 0);
    Pump(window);
  }

  // Declared before the window that is built with it. Members are destroyed in reverse, so the
  // timer stops first, then the window goes, and the sources last.
  test_support::FakeSources sources;
  MainWindow window{GetModuleHandleW(nullptr), sources};
  Answerer answerer;
};

struct ExpectedControl {
  Control control;
  const wchar_t* className;
  Control parent;  // Panel1 or Panel2; for a panel, the window
  // Pixels, relative to the client area of the parent.
  int left, top, width, height;
  const char* face;
  BYTE charset;
  // Negative, as in LOGFONT: the height of the characters rather than of the whole line cell.
  int fontHeight;
};

TEST_F(MainWindowTest, EveryControlHasItsClassParentPlaceFontAndText) {
  const ExpectedControl expected[] = {
      {Control::Panel1, L"TPanel", Control::Panel1, 0, 0, 515, 140, "宋体", GB2312_CHARSET, -14},
      {Control::Label1, L"Static", Control::Panel1, 20, 13, 476, 42, "宋体", GB2312_CHARSET, -14},
      {Control::edit_name, L"Edit", Control::Panel1, 48, 76, 212, 22, "宋体", GB2312_CHARSET, -14},
      {Control::btn_ok, L"Button", Control::Panel1, 286, 70, 70, 29, "宋体", GB2312_CHARSET, -14},
      {Control::chk_CM, L"Button", Control::Panel1, 401, 75, 79, 17, "宋体", GB2312_CHARSET, -14},
      {Control::Panel2, L"TPanel", Control::Panel2, 1, 143, 514, 140, "宋体", GB2312_CHARSET, -14},
      {Control::Label2, L"Static", Control::Panel2, 26, 18, 154, 14, "宋体", GB2312_CHARSET, -14},
      {Control::Edit1, L"Edit", Control::Panel2, 196, 18, 140, 13, "宋体", GB2312_CHARSET, -14},
      {Control::Label4, L"Static", Control::Panel2, 26, 39, 84, 14, "宋体", GB2312_CHARSET, -14},
      {Control::Label5, L"Static", Control::Panel2, 190, 38, 133, 14, "宋体", GB2312_CHARSET, -14},
      {Control::edt, L"Edit", Control::Panel2, 24, 64, 471, 24, "仿宋", ANSI_CHARSET, -16},
      {Control::Button1, L"Button", Control::Panel2, 365, 22, 96, 31, "宋体", GB2312_CHARSET, -14},
      {Control::Label3, L"Static", Control::Panel2, 26, 100, 364, 28, "宋体", GB2312_CHARSET, -14},
  };
  for (const ExpectedControl& e : expected) {
    HWND control = Handle(e.control);
    const int which = static_cast<int>(e.control);
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    // Compared without regard to case, as window class names are.
    EXPECT_EQ(lstrcmpiW(className, e.className), 0) << which;
    // The panel rows name themselves as parent, so the main window is put in their place here.
    const bool panel = e.control == Control::Panel1 || e.control == Control::Panel2;
    EXPECT_EQ(GetParent(control), panel ? window.Handle() : Handle(e.parent)) << which;
    const RECT place = PlaceInParent(control);
    EXPECT_EQ(place.left, e.left) << which;
    EXPECT_EQ(place.top, e.top) << which;
    const bool label = lstrcmpiW(className, L"Static") == 0;
    // Labels may grow to fit their captions; every other control keeps its size.
    if (label) {
      EXPECT_GE(place.right - place.left, e.width) << which;
      EXPECT_GE(place.bottom - place.top, e.height) << which;
    } else {
      EXPECT_EQ(place.right - place.left, e.width) << which;
      EXPECT_EQ(place.bottom - place.top, e.height) << which;
    }
    LOGFONTW font{};
    // WM_GETFONT gives null for a control that was never given a font. GetObjectW then fails, and
    // the test stops before it compares an empty LOGFONTW.
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)),
                           sizeof font, &font))
        << which;
    EXPECT_EQ(Utf8(font.lfFaceName), e.face) << which;
    EXPECT_EQ(font.lfCharSet, e.charset) << which;
    EXPECT_EQ(font.lfHeight, e.fontHeight) << which;
  }

  EXPECT_EQ(Text(Handle(Control::Label1)),
            "请输入您欲注册的名字(不少于5个字符,不要太长)：\r\n\r\n"
            "(单位、姓名全称、简称、拼音、手机、邮箱等此信息会在软件的关于中显示)");
  EXPECT_EQ(Text(Handle(Control::btn_ok)), "确定");
  EXPECT_EQ(Text(Handle(Control::chk_CM)), "特殊处理");
  EXPECT_EQ(Text(Handle(Control::edit_name)), "");
  EXPECT_EQ(Text(Handle(Control::Label2)), "请复制下列内容发送到：");
  EXPECT_EQ(Text(Handle(Control::Edit1)), std::string(ContactEmailAddress));
  EXPECT_EQ(Text(Handle(Control::Label4)), "QQ：" + std::string(ContactQQNumber));
  EXPECT_EQ(Text(Handle(Control::Label5)), " 微信/旺旺：" + std::string(ContactMessengerAccount));
  EXPECT_EQ(Text(Handle(Control::edt)), "");
  EXPECT_EQ(Text(Handle(Control::Button1)), "生成二维码");
  EXPECT_EQ(Text(Handle(Control::Label3)),
            "注意：由此机器码返回的注册码只能在本机器上注册成功！\r"
            "\u3000\u3000\u3000请确定此机器是您最终要用的机器。");

  const auto style = [&](Control c) { return GetWindowLongPtrW(Handle(c), GWL_STYLE); };
  const auto exStyle = [&](Control c) { return GetWindowLongPtrW(Handle(c), GWL_EXSTYLE); };
  EXPECT_TRUE(style(Control::edt) & ES_READONLY);
  EXPECT_FALSE(style(Control::Edit1) & ES_READONLY);
  // Neither kind of border, so the address reads like a label though it is an edit box whose text
  // can be selected.
  EXPECT_FALSE((style(Control::Edit1) & WS_BORDER) || (exStyle(Control::Edit1) & WS_EX_CLIENTEDGE));
  // Button types are numbers sharing the low bits, not separate flags, so they are masked out and
  // compared whole.
  EXPECT_EQ(style(Control::btn_ok) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(style(Control::Button1) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(style(Control::chk_CM) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(SendMessageW(Handle(Control::chk_CM), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(IsWindowVisible(Handle(Control::Panel1)));
  // Reads the panel's own style bit. IsWindowVisible would also be false because of a hidden
  // parent.
  EXPECT_FALSE(style(Control::Panel2) & WS_VISIBLE);
}

// Asks the parent as a control does before it paints. The answer has two parts, the colours set on
// the device context and the brush returned, and both are checked.
TEST_F(MainWindowTest, TheColoursAreTheWindowsAnswers) {
  struct Expected {
    Control control;
    UINT message;
    COLORREF text, background;
  } expected[] = {
      {Control::Label2, WM_CTLCOLORSTATIC, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE)},
      {Control::Label4, WM_CTLCOLORSTATIC, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE)},
      {Control::Label5, WM_CTLCOLORSTATIC, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE)},
      {Control::Label3, WM_CTLCOLORSTATIC, RGB(0xFF, 0, 0), GetSysColor(COLOR_BTNFACE)},
      {Control::Edit1, WM_CTLCOLOREDIT, RGB(0, 0, 0), GetSysColor(COLOR_BTNFACE)},
      // A read-only edit box asks as a static control does.
      {Control::edt, WM_CTLCOLORSTATIC, GetSysColor(COLOR_WINDOWTEXT), RGB(0xFF, 0xFB, 0xF0)},
  };
  for (const Expected& e : expected) {
    HWND control = Handle(e.control);
    HDC dc = GetDC(control);
    // An odd colour is put in first, so a handler that leaves the context alone fails instead of
    // passing on a default.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(1, 2, 3));
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), e.message,
                                                             reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(control)));
    LOGBRUSH paint{};
    ASSERT_TRUE(GetObjectW(brush, sizeof paint, &paint)) << static_cast<int>(e.control);
    EXPECT_EQ(GetTextColor(dc), e.text) << static_cast<int>(e.control);
    EXPECT_EQ(GetBkColor(dc), e.background) << static_cast<int>(e.control);
    // The background colour lies behind the letters and the brush fills the rest of the control.
    // If they differed, the text would stand in a box of another shade.
    EXPECT_EQ(paint.lbColor, e.background) << static_cast<int>(e.control);
    ReleaseDC(control, dc);
  }
}

TEST_F(MainWindowTest, EveryLabelShowsItsWholeCaption) {
  for (const Control label :
       {Control::Label1, Control::Label2, Control::Label3, Control::Label4, Control::Label5}) {
    // The measure depends on the fonts of the machine running the test, so the label is compared
    // with its text and not with fixed numbers.
    const SIZE extent = TextExtent(Handle(label));
    const SIZE size = ClientSize(Handle(label));
    EXPECT_GE(size.cx, extent.cx) << static_cast<int>(label);
    EXPECT_GE(size.cy, extent.cy) << static_cast<int>(label);
  }
}

TEST_F(MainWindowTest, TheWindowItsOwnerTabOrderAndFocusAtStart) {
  HWND main = window.Handle();
  EXPECT_EQ(Text(main), "生成机器码(岚川软件)");
  const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);  // not resizable
  // Only Panel1 shows: the window has its extent.
  EXPECT_EQ(ClientSize(main).cx, 515);
  EXPECT_EQ(ClientSize(main).cy, 140);
  // The application window owns the dialog and carries the task-bar button.
  HWND owner = GetWindow(main, GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner, window.ApplicationHandle());
  EXPECT_EQ(Text(owner), "机器码生成工具");
  EXPECT_FALSE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  // Centred on the screen.
  RECT bounds;
  GetWindowRect(main, &bounds);
  // Left plus right is twice the centre, which equals the screen's width when centred. A window
  // 521 wide on a screen of 1920 may lie from 699 to 1220, a sum of 1919, so rounding needs the
  // tolerance.
  EXPECT_NEAR(bounds.left + bounds.right, GetSystemMetrics(SM_CXSCREEN), 2);

  EXPECT_EQ(GetFocus(), Handle(Control::edit_name));
  // GetNextDlgTabItem passes over hidden controls, so Panel2's take no part here and the order
  // wraps from chk_CM back to edit_name.
  HWND next = GetNextDlgTabItem(main, Handle(Control::edit_name), FALSE);
  EXPECT_EQ(next, Handle(Control::btn_ok));
  next = GetNextDlgTabItem(main, next, FALSE);
  EXPECT_EQ(next, Handle(Control::chk_CM));
  EXPECT_EQ(GetNextDlgTabItem(main, next, FALSE), Handle(Control::edit_name));
}

TEST_F(MainWindowTest, OkShowsTheResultPanelWithTheCodeFocusedSelectedAndCopied) {
  PressOk(L"  张三科技  ", {IDYES, IDOK});
  // ASSERT here and on the count, because the lines below index into what was seen.
  ASSERT_TRUE(answerer.Done());
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].caption, "提示");
  EXPECT_EQ(answerer.seen[0].text, kConfirmText);
  EXPECT_EQ(answerer.seen[0].owner, window.Handle());
  EXPECT_EQ(answerer.seen[1].caption, "机器码生成工具");
  EXPECT_EQ(answerer.seen[1].text, "机器码已复制到剪贴板");
  // Fitted to Panel2 while the box says the code was copied.
  EXPECT_EQ(answerer.seen[1].dialogClient.cx, 515);
  // Both panels are 140 high, so the height alone would not show the change; the panel checks
  // further down do.
  EXPECT_EQ(answerer.seen[1].dialogClient.cy, 140);

  const std::string code = Text(Handle(Control::edt));
  EXPECT_FALSE(code.empty());
  EXPECT_EQ(ClipboardText(), code);
  EXPECT_TRUE(IsWindowVisible(Handle(Control::Panel2)));
  EXPECT_FALSE(IsWindowVisible(Handle(Control::Panel1)));
  // Panel2 was made at top 143 and has to move up, or it would lie below the client area of 140.
  EXPECT_EQ(PlaceInParent(Handle(Control::Panel2)).top, 0);
  EXPECT_EQ(ClientSize(window.Handle()).cx, 515);
  EXPECT_EQ(ClientSize(window.Handle()).cy, 140);
  EXPECT_EQ(GetFocus(), Handle(Control::edt));
  // Start values that no selection has, so a message left unanswered cannot pass for a full
  // selection.
  DWORD start = 1, end = 0;
  SendMessageW(Handle(Control::edt), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // The selection counts characters and size() counts bytes; they agree because the code is plain
  // ASCII.
  EXPECT_EQ(end, code.size());
  // Tab goes on from edt to Button1, then round to Edit1.
  HWND next = GetNextDlgTabItem(window.Handle(), Handle(Control::edt), FALSE);
  EXPECT_EQ(next, Handle(Control::Button1));
  EXPECT_EQ(GetNextDlgTabItem(window.Handle(), next, FALSE), Handle(Control::Edit1));

  // Each copy box gives the focus back to edt.
  struct Copy {
    Control control;
    std::string copied, message;
  } copies[] = {
      {Control::edt, code, "机器码已复制到剪贴板"},
      {Control::Label4, std::string(ContactQQNumber),
       "QQ号码已复制到剪贴板，验证" + std::string(ContactVerifyWord)},
      {Control::Label5, std::string(ContactMessengerAccount), "微信/旺旺 号码已复制到剪贴板"},
  };
  for (const Copy& copy : copies) {
    // Cleared so that index 0 is the box of this round.
    answerer.seen.clear();
    answerer.Then(IDOK);
    // Sent straight to the control, at a point 2,2 inside it, so the mouse does not have to be
    // moved.
    SendMessageW(Handle(copy.control), WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    Pump(window);
    ASSERT_EQ(answerer.seen.size(), 1u) << copy.message;
    EXPECT_EQ(answerer.seen[0].text, copy.message);
    EXPECT_EQ(ClipboardText(), copy.copied);
    EXPECT_EQ(GetFocus(), Handle(Control::edt)) << copy.message;
  }
}

TEST_F(MainWindowTest, NoToTheConfirmationChangesNothing) {
  // A known text, so that any copy made in spite of the answer would show.
  PutOnClipboard(L"untouched");
  PressOk(L"张三科技", {IDNO});
  ASSERT_TRUE(answerer.Done());
  EXPECT_EQ(answerer.seen.size(), 1u);
  EXPECT_EQ(Text(Handle(Control::edt)), "");
  EXPECT_EQ(Text(Handle(Control::edit_name)), "张三科技");
  EXPECT_EQ(ClipboardText(), "untouched");
  EXPECT_TRUE(IsWindowVisible(Handle(Control::Panel1)));
  EXPECT_FALSE(IsWindowVisible(Handle(Control::Panel2)));
  EXPECT_EQ(ClientSize(window.Handle()).cy, 140);
  // The confirmation comes before the machine is read, so No leaves every source untouched.
  EXPECT_TRUE(sources.calls.empty());
}

TEST_F(MainWindowTest, AShortNameIsRefusedByAnOwnerlessBoxAndTheFocusGoesBackToTheName) {
  // Four characters, one short of the five required. The confirmation still comes first, so the
  // refusal is the second box.
  PressOk(L"abcd", {IDYES, IDOK});
  ASSERT_TRUE(answerer.Done());
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[1].caption, "提示");
  EXPECT_EQ(answerer.seen[1].text, "用户名不能少于5个字符！");
  EXPECT_EQ(answerer.seen[1].owner, nullptr);
  EXPECT_EQ(GetFocus(), Handle(Control::edit_name));
  EXPECT_EQ(Text(Handle(Control::edt)), "");
  EXPECT_TRUE(IsWindowVisible(Handle(Control::Panel1)));
}

TEST_F(MainWindowTest, Button1OpensAQrWindowEachTimeAlsoByEnterAndTheFocusComesBack) {
  PressOk(L"张三科技", {IDYES, IDOK});
  ASSERT_TRUE(answerer.Done());

  // IDCLOSE makes the Answerer send the QR window a WM_CLOSE, where a message box would get a
  // button's command.
  answerer.Then(IDCLOSE);
  SendMessageW(Handle(Control::Button1), BM_CLICK, 0, 0);
  Pump(window);
  // Enter on the focused Button1 presses it.
  ::SetFocus(Handle(Control::Button1));
  answerer.Then(IDCLOSE);
  // Posted, not sent, so that the keys pass through Pump and HandleDialogKeys, where a dialog key
  // is handled.
  PostMessageW(Handle(Control::Button1), WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(Handle(Control::Button1), WM_KEYUP, VK_RETURN, 0);
  Pump(window);
  ASSERT_TRUE(answerer.Done());

  const auto& windows = window.QRCodeWindows();
  // Closing only hides a QR window, so both presses can still be counted and compared here.
  ASSERT_EQ(windows.size(), 2u);
  RECT main;
  GetWindowRect(window.Handle(), &main);
  for (const auto& qr : windows) {
    EXPECT_EQ(Text(qr->Handle()), "机器码二维码");
    EXPECT_FALSE(IsWindowVisible(qr->Handle()));  // closed is hidden
    EXPECT_EQ(ClientSize(qr->Handle()).cx, 534);
    EXPECT_EQ(ClientSize(qr->Handle()).cy, 303);
    const RECT box = PlaceInParent(qr->PaintBox());
    EXPECT_EQ(box.left, 147);
    EXPECT_EQ(box.top, 18);
    EXPECT_EQ(box.right - box.left, 256);
    EXPECT_EQ(box.bottom - box.top, 256);
    RECT bounds;
    GetWindowRect(qr->Handle(), &bounds);
    // Sums of opposite edges are twice the centre, so this compares the two windows' centres to
    // within a pixel.
    EXPECT_NEAR(bounds.left + bounds.right, main.left + main.right, 2);
    EXPECT_NEAR(bounds.top + bounds.bottom, main.top + main.bottom, 2);
  }
  const TModuleImage& first = windows[0]->Form().ModuleImage();
  const TModuleImage& second = windows[1]->Form().ModuleImage();
  EXPECT_GT(first.Width, 0);
  EXPECT_EQ(first.Width, second.Width);
  // Both windows were opened on one unchanged code, so their modules have to match one for one.
  EXPECT_EQ(first.Black, second.Black);
  // The main window has to take input again once the QR window is closed.
  EXPECT_TRUE(IsWindowEnabled(window.Handle()));
  EXPECT_EQ(GetFocus(), Handle(Control::Button1));
}

// A name of exactly `bytes` bytes in code page 936: Chinese and ASCII
// characters mixed, as a long company name with its address would be.
std::wstring NameOfBytes(std::size_t bytes) {
  std::wstring name;
  std::size_t made = 0;
  // Four Chinese characters of two bytes and two letters: 10 bytes but 6 characters. So 32000
  // bytes make 3200 rounds and 19,200 characters.
  for (; made + 10 <= bytes; made += 10) name += L"张三科技ab";  // 10 bytes
  // The rest is filled with one-byte letters, as a two-byte character could overshoot. For 25
  // bytes that is two rounds and five letters.
  for (; made < bytes; ++made) name += L'x';
  return name;
}

TEST_F(MainWindowTest, ALongPastedNameIsTakenWholeAndItsWholeCodeShownAndCopied) {
  struct Case {
    const char* what;
    std::size_t nameBytes;
  } cases[] = {
      // 19,200 characters, which the name box took before; the code, of
      // over 40,000 characters, is set into its box, not typed.
      {"a code of over 40,000 characters", 32000},
      // 36,000 characters: past the 30000 that an edit box takes from the
      // keyboard and the clipboard unless told otherwise.
      {"a name past an edit box's default limit", 60000},
      {"the longest name the dialog takes", kMaximumNameBytes},
  };
  for (const Case& c : cases) {
    // A new window for each length, since the one before has already changed to its result panel.
    MainWindow fresh{GetModuleHandleW(nullptr), sources};
    ASSERT_TRUE(fresh.Create()) << c.what;
    Pump(fresh);
    // The sizes are to be read from the fresh window, not from the fixture's.
    answerer.main = fresh.Handle();
    HWND nameBox = fresh.ControlHandle(Control::edit_name);
    HWND codeBox = fresh.ControlHandle(Control::edt);
    // Pasted, as a name this long comes.
    const std::wstring name = NameOfBytes(c.nameBytes);
    const std::string ansiName = Utf8ToAnsi(Utf8(name));
    // Checks the test's own input first: a name of the wrong length would make the results below
    // meaningless.
    ASSERT_EQ(ansiName.size(), c.nameBytes) << c.what;
    PutOnClipboard(name);
    ::SetFocus(nameBox);
    // Pasting obeys the edit box's text limit, while SetWindowTextW does not, so setting the text
    // would hide a limit that is too low.
    SendMessageW(nameBox, WM_PASTE, 0, 0);
    EXPECT_EQ(WindowText(nameBox).size(), name.size()) << c.what;

    answerer.seen.clear();
    answerer.Then(IDYES);
    answerer.Then(IDOK);
    SendMessageW(fresh.ControlHandle(Control::btn_ok), BM_CLICK, 0, 0);
    Pump(fresh);
    ASSERT_TRUE(answerer.Done()) << c.what;
    ASSERT_EQ(answerer.seen.size(), 2u) << c.what;
    EXPECT_EQ(answerer.seen[1].text, "机器码已复制到剪贴板") << c.what;

    const std::string shown = Text(codeBox);
    const std::string copied = ClipboardText();
    EXPECT_GT(shown.size(), 40000u) << c.what;
    EXPECT_EQ(copied.size(), shown.size()) << c.what;
    // Compared as a bool, so that a failure does not print two strings of over 40,000 characters.
    EXPECT_TRUE(copied == shown) << c.what;
    // What the vendor reads back from the clipboard: the whole name.
    const DecodedMachineCode decoded = DecodeMachineCode(copied, MachineCodeKey);
    EXPECT_TRUE(decoded.name == ansiName)
        << c.what << ": " << decoded.name.size() << " bytes decoded of " << c.nameBytes;
    // Selections past 65535 do not fit the message's packed return value, so the positions are
    // taken through the two pointers.
    DWORD start = 1, end = 0;
    SendMessageW(codeBox, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u) << c.what;
    EXPECT_EQ(end, shown.size()) << c.what;
  }
}

// Another program's window that holds the clipboard open, on a thread of
// its own as another program's would be: until released, or for a moment
// after the confirmation box of the dialog's thread closes, which is within
// the window's tries.
class ClipboardHolder {
 public:
  // kReleased holds on until the destructor runs. The other lets go by itself, and the destructor
  // then waits for that to happen.
  enum class Until { kReleased, kAMomentAfterTheConfirmation };
  explicit ClipboardHolder(Until until)
      : until_(until), dialogThread_(GetCurrentThreadId()), answeredBefore_(boxesAnswered.load()) {
    // Manual-reset events, which stay set, so it does not matter whether the waiting thread
    // arrives before or after the signal.
    opened_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, &ClipboardHolder::Hold, this, 0, nullptr);
    // Returns once the thread has tried to open the clipboard, so Held() gives a settled answer
    // right after construction.
    WaitForSingleObject(opened_, 10000);
  }
  ~ClipboardHolder() {
    SetEvent(release_);
    // The thread uses this object and its events, so they have to outlive it; the handles are
    // closed after it has ended.
    WaitForSingleObject(thread_, 10000);
    CloseHandle(thread_);
    CloseHandle(opened_);
    CloseHandle(release_);
  }
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  // The thread writes held_ before it sets opened_, and the constructor waits for opened_, so this
  // read comes after the write.
  bool Held() const { return held_; }

 private:
  static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
      *reinterpret_cast<bool*>(found) = true;
      return FALSE;
    }
    return TRUE;
  }
  // Looks at the windows of the dialog's thread from the holder's thread, which enumeration by
  // thread id allows.
  bool BoxShowing() const {
    bool found = false;
    EnumThreadWindows(dialogThread_, FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  // Opens, holds and closes on one thread, as the clipboard has to be closed by the thread that
  // opened it.
  static DWORD WINAPI Hold(void* data) {
    auto* self = static_cast<ClipboardHolder*>(data);
    // A message-only window is enough to hold the clipboard: while it does, another window's
    // attempt to open it fails.
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    self->held_ = window != nullptr && OpenClipboard(window);
    // Set even when the clipboard could not be opened, so that the constructor does not wait out
    // its 10 seconds and Held() tells the test.
    SetEvent(self->opened_);
    if (self->until_ == Until::kAMomentAfterTheConfirmation) {
      // The confirmation answered and gone: the copy is being tried. Its
      // answer is counted, so that a box shown and closed between two looks
      // under a busy machine is not missed.
      for (int i = 0; i < 2000 && boxesAnswered.load() == self->answeredBefore_; ++i) Sleep(5);
      // Up to 2000 looks 5 ms apart, about 10 seconds, so a box that never closes cannot keep this
      // thread forever.
      for (int i = 0; i < 2000 && self->BoxShowing(); ++i) Sleep(5);
      // Holds on a little into the copying, so that its first try meets a clipboard still in use.
      Sleep(100);
    } else {
      // The minute is an upper limit; normally the destructor ends the wait.
      WaitForSingleObject(self->release_, 60000);
    }
    if (self->held_) CloseClipboard();
    // A window can be destroyed only by the thread that made it.
    if (window != nullptr) DestroyWindow(window);
    return 0;
  }

  Until until_;
  DWORD dialogThread_;
  // Read in the constructor, before the test opens a box. The thread waits for the count to differ
  // from it, so earlier answers do not count as this confirmation.
  int answeredBefore_;
  HANDLE opened_, release_, thread_;
  bool held_ = false;
};

TEST_F(MainWindowTest, AClipboardHeldOpenByAnotherProgramIsSaidNotCopied) {
  // Has to come before the holder, which would keep this out as well.
  PutOnClipboard(L"untouched");
  {
    // The block sets how long the clipboard is held. The reads after its end need it closed again.
    const ClipboardHolder holder(ClipboardHolder::Until::kReleased);
    ASSERT_TRUE(holder.Held());
    PressOk(L"张三科技", {IDYES, IDOK});
    ASSERT_TRUE(answerer.Done());
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[1].caption, "机器码生成工具");
    EXPECT_THAT(answerer.seen[1].text, ::testing::HasSubstr("机器码未能复制到剪贴板"));
  }
  // The code is there to be copied by hand: shown, focused and selected.
  const std::string code = Text(Handle(Control::edt));
  EXPECT_FALSE(code.empty());
  EXPECT_EQ(GetFocus(), Handle(Control::edt));
  DWORD start = 1, end = 0;
  SendMessageW(Handle(Control::edt), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, code.size());
  // The old text is still there, so the failed copy did not empty the clipboard first.
  EXPECT_EQ(ClipboardText(), "untouched");

  struct Copy {
    Control control;
    std::vector<std::string> told;  // what the box must hold
  } copies[] = {
      {Control::edt, {"机器码未能复制到剪贴板"}},
      {Control::Label4,
       {"QQ号码未能复制到剪贴板", std::string(ContactQQNumber), std::string(ContactVerifyWord)}},
      {Control::Label5, {"微信/旺旺 号码未能复制到剪贴板", std::string(ContactMessengerAccount)}},
      {Control::Edit1, {"邮箱号未能复制到剪贴板", std::string(ContactEmailAddress)}},
  };
  for (const Copy& copy : copies) {
    const int which = static_cast<int>(copy.control);
    {
      const ClipboardHolder holder(ClipboardHolder::Until::kReleased);
      ASSERT_TRUE(holder.Held()) << which;
      answerer.seen.clear();
      answerer.Then(IDOK);
      // The holder keeps the clipboard for the whole of this call, so the copy runs through its
      // tries and fails before the box appears.
      SendMessageW(Handle(copy.control), WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
      Pump(window);
      ASSERT_EQ(answerer.seen.size(), 1u) << which;
    }
    const std::string& told = answerer.seen[0].text;
    // The wording for success must not appear anywhere, so the user is not told two things at
    // once.
    EXPECT_THAT(told, ::testing::Not(::testing::HasSubstr("已复制"))) << which;
    // Where a contact could not be copied, the box has to show it, so that it can be written down
    // by hand.
    for (const std::string& part : copy.told)
      EXPECT_THAT(told, ::testing::HasSubstr(part)) << which;
    EXPECT_EQ(ClipboardText(), "untouched") << which;
  }
}

TEST_F(MainWindowTest, AClipboardHeldOpenForAMomentIsWaitedFor) {
  PutOnClipboard(L"untouched");
  {
    // Lets go about 100 ms after the confirmation closes, so the copy fails at first and succeeds
    // on a later try.
    const ClipboardHolder holder(ClipboardHolder::Until::kAMomentAfterTheConfirmation);
    ASSERT_TRUE(holder.Held());
    // Leaving the block waits for the holder's thread to end, so the clipboard is free for the
    // comparison below.
    PressOk(L"张三科技", {IDYES, IDOK});
  }
  ASSERT_TRUE(answerer.Done());
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[1].text, "机器码已复制到剪贴板");
  EXPECT_EQ(ClipboardText(), Text(Handle(Control::edt)));
}

}  // namespace
}  // namespace mc::win32
