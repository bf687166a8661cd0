#include "app/hard.h"

#include "app/contacts.h"
#include "app/texts.h"
#include "branding.h"
#include "machinecode/encrypt.h"
#include "machineid/GDS.h"
#include "text/ansi_string.h"
#include "text/characters.h"
#include "text/codepage.h"
#include "text/showable.h"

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

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The first character outside ASCII when every character of `utf8` shows
// nothing and one of them is outside ASCII; 0 otherwise (a name of ASCII
// spaces alone is just too short).
char32_t FirstInvisibleOfAnInvisibleName(std::string_view utf8) {
  const std::optional<std::u32string> characters = Utf8CodePoints(utf8);
  if (!characters) return 0;
  char32_t first = 0;
  for (const char32_t c : *characters) {
    if (!ShowsNothing(c)) return 0;
    if (first == 0 && c > 0x7F) first = c;
  }
  return first;
}

}  // namespace

std::optional<std::string> Tfrm_getuserinfo::ReadTrimmedName(OkOutcome& refused) {
  std::string message;
  try {
    std::string utf8 = toolkit_.GetText(Control::edit_name);
    // What a text editor puts before a file's first line.
    if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.erase(0, kUtf8ByteOrderMark.size());
    // Trimming works alike on UTF-8 and code page 936, whose bytes of a
    // character other than ASCII are all 0x40 or above.
    utf8 = Trim(utf8);
    if (utf8.size() > kMaximumNameUtf8Bytes) {
      refused = OkOutcome::NameTooLong;
      message = texts::NameTooLong(kMaximumNameBytes);
    } else if (const char32_t invisible = FirstInvisibleOfAnInvisibleName(utf8); invisible != 0) {
      refused = OkOutcome::NameTooShort;
      message = texts::NameShowsNothing(CharacterLabel(invisible));
    } else {
      std::string name = Utf8ToAnsi(utf8);
      if (name.size() > kMaximumNameBytes) {
        refused = OkOutcome::NameTooLong;
        message = texts::NameTooLong(kMaximumNameBytes);
      } else {
        // Trimming takes control characters off the ends; one inside would
        // reach the vendor's program, and the name it shows, as it is.
        const std::u16string characters = AnsiToUtf16(name);
        for (std::size_t i = 0; i < characters.size(); ++i) {
          if (characters[i] < 0x20 || characters[i] == 0x7F) {
            refused = OkOutcome::NameHasControlCharacter;
            message = texts::NameHasControlCharacter(i + 1, CharacterLabel(characters[i]));
            break;
          }
        }
        if (message.empty()) return name;
      }
    }
  } catch (const TextConversionError& e) {
    refused = OkOutcome::NameNotEncodable;
    message = e.character().empty()
                  ? texts::NameNotReadable(e.what())
                  // An invisible character is named, not shown, where it
                  // would move the text around it or show nothing.
                  : texts::NameNotEncodable(ShowsNothing(e.codePoint()) ? "" : EscapeControlCharacters(e.character()),
                                            CharacterLabel(e.codePoint()), AnsiCodePageName());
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
  // First, since neither rights nor another processor would show the
  // machine to a process that cannot see it.
  if (!chosen.shortfall.machine.empty()) {
    toolkit_.ShowRefusal(texts::kPromptCaption, texts::MachineNotVisible(chosen.shortfall.machine));
    return OkOutcome::MachineNotVisible;
  }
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
