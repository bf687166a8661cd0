/*
 * Stands in for the dialog's window with prompts and maps of values. GetText and ConfirmYesNo
 * print a prompt and then call ReadAnswer, which flushes it, reads one bounded line and records
 * the end of input. RequestName must come before the dialog reads edit_name, or the stored text is
 * returned without a prompt. Three flags carry state between calls: a name still to be asked for,
 * a Yes already given, and input that has ended, which silences later refusals.
 */
#include "app/cli/terminal_toolkit.h"

#include <istream>
#include <optional>
#include <ostream>

#include "app/cli/qr_pictures.h"
#include "app/texts.h"
#include "text/characters.h"

namespace mc {

std::string TerminalLines(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR before LF is dropped and a lone CR becomes LF, so CR LF gives one line break, not two.
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

LineEnd ReadBoundedLine(std::istream& in, std::string& line, std::size_t limit) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  constexpr auto kEnd = std::char_traits<char>::eof();
  for (;;) {
    const auto c = buffer->sbumpc();
    if (c == kEnd) {
      // Reading the buffer directly leaves the stream's state alone, so the end is recorded by
      // hand.
      in.setstate(std::ios::eofbit);
      if (line.empty()) return LineEnd::kInputEnded;
      break;
    }
    if (c == '\n') break;
    // Tested only once a further byte other than LF has come, so a line of exactly `limit` bytes
    // is still taken.
    if (line.size() == limit) return LineEnd::kTooLong;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineEnd::kLine;
}

bool IsYesAnswer(std::string_view answer) {
  const std::optional<std::u32string> read = Utf8CodePoints(answer);
  if (!read) return false;
  std::u32string characters = *read;
  while (!characters.empty() && ShowsNothing(characters.back())) characters.pop_back();
  std::size_t first = 0;
  while (first < characters.size() && ShowsNothing(characters[first])) ++first;
  characters.erase(0, first);
  for (char32_t& c : characters) {
    // Width is folded before case: U+FF39 less 0xFEE0 is U+0059, Y, which the next step makes y.
    if (c >= U'\uFF01' && c <= U'\uFF5E') c -= 0xFEE0;  // full-width ASCII
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  }
  return characters == U"y" || characters == U"yes" || characters == U"是";
}

TerminalToolkit::TerminalToolkit(std::istream& in, std::ostream& err, Options options)
    : in_(in), err_(err), options_(options) {}

bool TerminalToolkit::ReadAnswer(std::string& line, bool& tooLongForTerminal) {
  err_.flush();
  const LineEnd end = ReadBoundedLine(in_, line, kNameLineLimit);
  if (end == LineEnd::kInputEnded) {
    inputEnded_ = true;
    return false;
  }
  // At 4095 bytes the line may have been cut, so 4094 is the longest accepted, as the message in
  // GetText says.
  tooLongForTerminal = end == LineEnd::kTooLong || line.size() >= kTerminalLineLimit;
  return true;
}

void TerminalToolkit::SetChecked(Control control, bool checked) { checked_[control] = checked; }

std::string TerminalToolkit::GetText(Control control) {
  if (control == Control::edit_name && namePending_) {
    // Cleared before asking, so that the dialog's second read of the name in one OK press gets the
    // stored line instead of another prompt.
    namePending_ = false;
    texts_[control].clear();
    for (;;) {
      err_ << TerminalLines(texts::kLabel1) << "\n> ";
      std::string name;
      bool tooLong = false;
      // When the input ends, the text stays empty as cleared above.
      if (!ReadAnswer(name, tooLong)) break;
      if (!tooLong) {
        texts_[control] = name;
        break;
      }
      // The terminal has dropped the rest of the line: a code of what it
      // kept would be the code of another name.
      err_ << "名字太长：终端一行最多只能输入 " << kTerminalLineLimit - 1
           << " 个字节，多出的部分已被终端丢弃。请把名字存入文件（UTF-8）后运行 machinecode "
              "--name - < 文件\n"
              "The name is too long for the terminal, which keeps "
           << kTerminalLineLimit - 1
           << " bytes of a line and drops the rest: put it in a file (UTF-8) and run "
              "machinecode --name - < FILE\n";
    }
  }
  return texts_[control];
}

void TerminalToolkit::SetText(Control control, std::string_view text) {
  texts_[control] = std::string(text);
}

// A control that was never set reads as unchecked, since the map adds a false for it.
bool TerminalToolkit::IsChecked(Control control) { return checked_[control]; }

bool TerminalToolkit::ConfirmYesNo(std::string_view caption, std::string_view text) {
  if (options_.assumeYes || confirmed_) return true;
  err_ << caption << "：" << text << " [y/N] ";
  std::string answer;
  bool tooLong = false;
  if (!ReadAnswer(answer, tooLong)) return false;
  // One Yes answers for the rest of the session: a new name after a refusal
  // does not ask about the computer again.
  confirmed_ = !tooLong && IsYesAnswer(answer);
  if (!confirmed_) {
    err_ << "回答不是“是”，按“否”处理（y、yes 或 是 表示确认）。\n"
            "The answer was taken as No (y, yes or 是 confirm).\n";
  }
  return confirmed_;
}

void TerminalToolkit::ShowQRCodeWindow() {
  // Reading edt does not prompt, even while a name is pending.
  lastQrCode_ = ShowQrCode(GetText(Control::edt), options_.qrCode, err_);
}

void TerminalToolkit::ShowRefusal(std::string_view, std::string_view text) {
  // After the input ended the dialog refuses the empty name it was given;
  // the run ends with a message of its own instead.
  if (inputEnded_) return;
  err_ << text << "\n";
}

}  // namespace mc
