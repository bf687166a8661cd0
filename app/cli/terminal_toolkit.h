// The main dialog's toolkit on a terminal: controls are plain values, boxes
// are lines on standard error, and a confirmation or a name is asked at a
// prompt on standard error, so that standard output holds the code alone.
// The clipboard is left alone.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "app/cli/qr_pictures.h"
#include "app/hard.h"
#include "app/machine_code.h"
#include "app/toolkit.h"

namespace mc {

// How a bounded line read ended.
enum class LineEnd { kLine, kTooLong, kInputEnded };

// Reads one line of at most `limit` bytes into `line`, without its LF or
// CR LF; a last line without its end is a line too. TooLong stops reading
// after `limit` bytes without an end, so that endless input takes bounded
// memory and time. InputEnded: the input ended before any byte.
LineEnd ReadBoundedLine(std::istream& in, std::string& line, std::size_t limit);

// The longest line taken for a name: the longest name's UTF-8 and room for
// spaces around it.
inline constexpr std::size_t kNameLineLimit = kMaximumNameUtf8Bytes + 4096;

// A terminal in canonical mode (Linux's, and so most Unix consoles) keeps
// this many bytes of a line and drops the rest of it: a line that long read
// at a prompt may have been cut, and is not taken.
inline constexpr std::size_t kTerminalLineLimit = 4095;

// Whether an answer at the confirmation prompt means Yes: y or yes in any
// case, half- or full-width, or 是, with white space around it.
bool IsYesAnswer(std::string_view answer);

class TerminalToolkit final : public DialogToolkit {
 public:
  struct Options {
    bool assumeYes = false;  // --yes: the computer is confirmed
    // What the QR code window shows, here.
    QrCodeRequest qrCode;
  };

  // Prompts on `err` and reads the answers from `in`: for a session at a
  // terminal.
  TerminalToolkit(std::istream& in, std::ostream& err, Options options);

  // The next read of edit_name prompts with Label1 and takes a line.
  void RequestName() { namePending_ = true; }
  // Standard input ended while a prompt waited for an answer. The dialog's
  // refusals are not shown after that: the run ends with its own message.
  bool InputEnded() const { return inputEnded_; }
  // What became of the last QR code the window showed.
  const QrCodeShown& LastQrCode() const { return lastQrCode_; }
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
  // An answer at a prompt; false when the input ended before it.
  bool ReadAnswer(std::string& line, bool& tooLongForTerminal);

  std::istream& in_;
  std::ostream& err_;
  Options options_;
  std::map<Control, std::string> texts_;
  std::map<Control, bool> checked_;
  bool confirmed_ = false;
  bool namePending_ = false;
  bool inputEnded_ = false;
  QrCodeShown lastQrCode_;
};

// A dialog text with its CR LF or lone CR line breaks as terminal newlines.
std::string TerminalLines(std::string_view text);

}  // namespace mc
