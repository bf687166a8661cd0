#include "app/cli/terminal_toolkit.h"

#include <istream>
#include <ostream>

#include "app/cli/qr_pictures.h"
#include "app/texts.h"

namespace mc {

std::string TerminalLines(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

TerminalToolkit::TerminalToolkit(std::istream& in, std::ostream& out, std::ostream& err,
                                 Options options)
    : in_(in), out_(out), err_(err), options_(options) {}

bool TerminalToolkit::ReadLine(std::string& line) {
  out_.flush();
  if (!std::getline(in_, line)) {
    inputEnded_ = true;
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TerminalToolkit::SetChecked(Control control, bool checked) { checked_[control] = checked; }

std::string TerminalToolkit::GetText(Control control) {
  if (control == Control::edit_name && namePending_) {
    namePending_ = false;
    out_ << TerminalLines(texts::kLabel1) << "\n> ";
    std::string name;
    ReadLine(name);
    texts_[control] = name;
  }
  return texts_[control];
}

void TerminalToolkit::SetText(Control control, std::string_view text) {
  texts_[control] = std::string(text);
}

bool TerminalToolkit::IsChecked(Control control) { return checked_[control]; }

bool TerminalToolkit::ConfirmYesNo(std::string_view caption, std::string_view text) {
  if (options_.assumeYes || confirmed_) return true;
  if (!options_.interactive) {
    err_ << caption << "：" << text << "\n"
         << "标准输入不是终端，无法确认：确认后请加 --yes 运行。\n"
         << "Standard input is not a terminal: confirm with --yes.\n";
    return false;
  }
  out_ << caption << "：" << text << " [y/N] ";
  std::string answer;
  ReadLine(answer);
  // One Yes answers for the rest of the session: a new name after a refusal
  // does not ask about the computer again.
  confirmed_ = answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" ||
               answer == "Yes" || answer == "是";
  return confirmed_;
}

void TerminalToolkit::ShowQRCodeWindow() {
  constexpr int kPngPixelsPerModule = 8;
  qrCodeError_.clear();
  qrCodeTooLong_ = false;
  pictureResults_.clear();
  const TModuleImage image = MachineCodeModuleImage(GetText(Control::edt));
  if (!image.HasSymbol()) {
    qrCodeError_ = texts::kCodeTooLongForQr;
    qrCodeTooLong_ = true;
    return;
  }
  if (options_.qrOnTerminal) out_ << HalfBlockPicture(image);
  if (!options_.qrPngPath.empty()) {
    pictureResults_.push_back({options_.qrPngPath,
                               WritePngPicture(image, options_.qrPngPath, kPngPixelsPerModule)});
  }
  if (!options_.qrSvgPath.empty()) {
    pictureResults_.push_back({options_.qrSvgPath, WriteSvgPicture(image, options_.qrSvgPath)});
  }
}

void TerminalToolkit::ShowRefusal(std::string_view, std::string_view text) {
  err_ << text << "\n";
}

}  // namespace mc
