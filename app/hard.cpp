#include "app/hard.h"

#include <string>
#include <variant>

#include "app/contacts.h"
#include "app/machine_code.h"
#include "app/texts.h"

namespace mc {

namespace {

// The box after a copy says it was copied only where the clipboard now
// holds the text, and otherwise what the user can do instead.
void CopyAndSay(DialogToolkit& toolkit, std::string_view text, std::string_view copied,
                std::string_view notCopied) {
  toolkit.ShowInformation(toolkit.SetClipboardText(text) ? copied : notCopied);
}

}  // namespace

Tfrm_getuserinfo::Tfrm_getuserinfo(DialogToolkit& toolkit, MachineIdSources& sources)
    : toolkit_(toolkit), sources_(sources) {}

void Tfrm_getuserinfo::FormCreate() { toolkit_.SetHintHidePause(kHintHidePauseMs); }

OkOutcome Tfrm_getuserinfo::btn_okClick() {
  // The name is not looked at before the user confirms the computer.
  if (!toolkit_.ConfirmYesNo(texts::kPromptCaption, texts::kConfirmComputer)) {
    return OkOutcome::Declined();
  }

  // The name is read and checked, the identifier chosen, the name read and
  // checked again: the box is asked each time.
  const std::variant<std::string, Refusal> made = MakeMachineCode(
      sources_, [this] { return toolkit_.GetText(Control::edit_name); },
      toolkit_.IsChecked(Control::chk_CM));
  if (const Refusal* refusal = std::get_if<Refusal>(&made)) {
    toolkit_.ShowRefusal(texts::kPromptCaption, refusal->message);
    if (IsAboutTheName(refusal->kind)) toolkit_.SetFocus(Control::edit_name);
    return OkOutcome::Refused(refusal->kind);
  }

  toolkit_.SetText(Control::edt, std::get<std::string>(made));
  toolkit_.Show(Control::Panel2);
  toolkit_.Hide(Control::Panel1);
  toolkit_.SetFocus(Control::edt);
  toolkit_.SelectAll(Control::edt);
  CopyAndSay(toolkit_, toolkit_.GetText(Control::edt), texts::kCodeCopied, texts::kCodeNotCopied);
  return OkOutcome::CodeMade();
}

void Tfrm_getuserinfo::edtDblClick() {
  // The whole text, whatever is selected.
  CopyAndSay(toolkit_, toolkit_.GetText(Control::edt), texts::kCodeCopied, texts::kCodeNotCopied);
}

void Tfrm_getuserinfo::Label4DblClick() {
  CopyAndSay(toolkit_, ContactQQNumber, texts::QQCopiedMessage(), texts::QQNotCopiedMessage());
}

void Tfrm_getuserinfo::Label5DblClick() {
  CopyAndSay(toolkit_, ContactMessengerAccount, texts::kMessengerCopied,
             texts::MessengerNotCopiedMessage());
}

void Tfrm_getuserinfo::Edit1DblClick() {
  // The setting, not what the user may have typed into the box.
  CopyAndSay(toolkit_, ContactEmailAddress, texts::kEmailCopied, texts::EmailNotCopiedMessage());
}

void Tfrm_getuserinfo::Button1Click() { toolkit_.ShowQRCodeWindow(); }

void Tfrm_getuserinfo::Label1DblClick() {}

}  // namespace mc
