// The main dialog's toolkit on a terminal: controls are plain values, boxes
// are lines on the streams, and a confirmation or a name is asked at a
// prompt when the session is interactive. The clipboard is left alone.
#pragma once

#include <iosfwd>
#include <map>
#include <string>

#include "app/toolkit.h"

namespace mc {

class TerminalToolkit final : public DialogToolkit {
 public:
  struct Options {
    bool assumeYes = false;    // --yes: the computer is confirmed
    bool interactive = false;  // prompts may be shown and answered
    // What the QR code window shows, here: half blocks on standard output,
    // and PNG and SVG files where paths are given.
    bool qrOnTerminal = false;
    std::string qrPngPath;
    std::string qrSvgPath;
  };

  TerminalToolkit(std::istream& in, std::ostream& out, std::ostream& err, Options options);

  // The next read of edit_name prompts with Label1 and takes a line.
  void RequestName() { namePending_ = true; }
  // Standard input ended while a prompt waited for an answer.
  bool InputEnded() const { return inputEnded_; }
  // Why the last QR code could not be shown or written; empty if it was.
  const std::string& QrCodeError() const { return qrCodeError_; }
  // Whether that was for a code too long for any symbol, rather than a
  // file that could not be written.
  bool QrCodeTooLong() const { return qrCodeTooLong_; }
  void SetChecked(Control control, bool checked);

  std::string GetText(Control control) override;
  void SetText(Control control, std::string_view text) override;
  void Show(Control) override {}
  void Hide(Control) override {}
  void SetFocus(Control) override {}
  void SelectAll(Control) override {}
  bool IsChecked(Control control) override;
  bool ConfirmYesNo(std::string_view caption, std::string_view text) override;
  void ShowRefusal(std::string_view caption, std::string_view text) override;
  // The dialog's information boxes only report clipboard copies, which the
  // terminal does not make: nothing to say.
  void ShowInformation(std::string_view) override {}
  bool SetClipboardText(std::string_view) override { return true; }
  void SetHintHidePause(int) override {}
  void ShowQRCodeWindow() override;

 private:
  bool ReadLine(std::string& line);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  Options options_;
  std::map<Control, std::string> texts_;
  std::map<Control, bool> checked_;
  bool confirmed_ = false;
  bool namePending_ = false;
  bool inputEnded_ = false;
  std::string qrCodeError_;
  bool qrCodeTooLong_ = false;
};

// A dialog text with its CR LF or lone CR line breaks as terminal newlines.
std::string TerminalLines(std::string_view text);

}  // namespace mc
