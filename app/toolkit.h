// What the main dialog's logic needs of a GUI toolkit. The Win32 window and
// the command line each implement it; the logic never knows which. Texts cross this seam in UTF-8;
// the logic converts the name into the ANSI code page itself.
#pragma once

#include <string>
#include <string_view>

namespace mc {

// The dialog's controls by their designer names.
enum class Control {
  Panel1,
  Label1,
  edit_name,
  btn_ok,
  chk_CM,
  Panel2,
  Label2,
  Edit1,
  Label4,
  Label5,
  edt,
  Button1,
  Label3,
};

class DialogToolkit {
 public:
  virtual ~DialogToolkit() = default;

  virtual std::string GetText(Control control) = 0;
  virtual void SetText(Control control, std::string_view text) = 0;
  virtual void Show(Control control) = 0;
  virtual void Hide(Control control) = 0;
  virtual void SetFocus(Control control) = 0;
  virtual void SelectAll(Control control) = 0;
  virtual bool IsChecked(Control control) = 0;

  // Application-modal box with Yes and No, the warning icon, Yes the
  // default. True only for Yes.
  virtual bool ConfirmYesNo(std::string_view caption, std::string_view text) = 0;
  // System message box with no owner window: OK and the warning icon.
  virtual void ShowRefusal(std::string_view caption, std::string_view text) = 0;
  // Information box: the application title as caption, OK, no icon.
  virtual void ShowInformation(std::string_view text) = 0;

  // Replaces the clipboard's content with plain text. True only when the
  // clipboard now holds the whole text: the dialog says it was copied only
  // then. A toolkit without a clipboard promises nothing and answers true.
  virtual bool SetClipboardText(std::string_view text) = 0;
  // How long a hint stays up.
  virtual void SetHintHidePause(int milliseconds) = 0;
  // Creates a new QR code window over the main dialog and shows it modally.
  virtual void ShowQRCodeWindow() = 0;
};

}  // namespace mc
