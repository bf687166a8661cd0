#include "app/hard.h"

#include "app/texts.h"
#include "branding.h"
#include "machinecode/encrypt.h"
#include "machineid/GDS.h"
#include "text/ansi_string.h"
#include "text/codepage.h"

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

std::optional<std::string> Tfrm_getuserinfo::ReadTrimmedName(OkOutcome& refused) {
  std::string message;
  try {
    std::string name = Trim(Utf8ToAnsi(toolkit_.GetText(Control::edit_name)));
    // Trimming takes control characters off the ends; one inside would
    // reach the vendor's program, and the name it shows, as it is.
    const std::u16string characters = AnsiToUtf16(name);
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (characters[i] < 0x20 || characters[i] == 0x7F) {
        refused = OkOutcome::NameHasControlCharacter;
        message = texts::NameHasControlCharacter(i + 1, CodePointLabel(characters[i]));
        break;
      }
    }
    if (message.empty()) return name;
  } catch (const TextConversionError& e) {
    refused = OkOutcome::NameNotEncodable;
    message = e.character().empty()
                  ? texts::NameNotReadable(e.what())
                  : texts::NameNotEncodable(e.character(), CodePointLabel(e.codePoint()),
                                            AnsiCodePageName());
  }
  toolkit_.ShowRefusal(texts::kPromptCaption, message);
  toolkit_.SetFocus(Control::edit_name);
  return std::nullopt;
}

OkOutcome Tfrm_getuserinfo::btn_okClick() {
  // The name is not looked at before the user confirms the computer.
  if (!toolkit_.ConfirmYesNo(texts::kPromptCaption, texts::kConfirmComputer)) {
    return OkOutcome::Declined;
  }

  OkOutcome refused = OkOutcome::NameNotEncodable;
  const std::optional<std::string> name = ReadTrimmedName(refused);
  if (!name) return refused;
  if (name->size() < kMinimumNameBytes) {
    toolkit_.ShowRefusal(texts::kPromptCaption, texts::kNameTooShort);
    toolkit_.SetFocus(Control::edit_name);
    return OkOutcome::NameTooShort;
  }

  // Never a different code in silence: where a source that the chosen
  // identifier rests on cannot be read from this process, the user is told
  // why and what to do instead.
  const ChosenMachineId chosen = ChooseMachineId(sources_, toolkit_.IsChecked(Control::chk_CM));
  if (!chosen.shortfall.rights.empty()) {
    toolkit_.ShowRefusal(texts::kPromptCaption, texts::RightsMissing(chosen.shortfall.rights));
    return OkOutcome::RightsMissing;
  }
  if (!chosen.shortfall.processor.empty()) {
    toolkit_.ShowRefusal(texts::kPromptCaption,
                         texts::ProcessorOutOfReach(chosen.shortfall.processor));
    return OkOutcome::ProcessorOutOfReach;
  }
  const std::string& id = chosen.Id();

  // The identifier goes in as composed; the name is read and trimmed again.
  const std::optional<std::string> nameAgain = ReadTrimmedName(refused);
  if (!nameAgain) return refused;
  const std::string code = ScrambleAndEncode(id + "#*" + *nameAgain, MachineCodeKey);

  toolkit_.SetText(Control::edt, code);
  toolkit_.Show(Control::Panel2);
  toolkit_.Hide(Control::Panel1);
  toolkit_.SetFocus(Control::edt);
  toolkit_.SelectAll(Control::edt);
  CopyAndSay(toolkit_, toolkit_.GetText(Control::edt), texts::kCodeCopied, texts::kCodeNotCopied);
  return OkOutcome::CodeMade;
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
