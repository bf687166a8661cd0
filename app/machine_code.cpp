#include "app/machine_code.h"

#include <optional>
#include <string>
#include <utility>

#include "app/texts.h"
#include "branding.h"
#include "machinecode/code_text.h"
#include "machinecode/encrypt.h"
#include "machineid/GDS.h"
#include "text/ansi_string.h"
#include "text/characters.h"
#include "text/codepage.h"
#include "text/showable.h"

namespace mc {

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

std::variant<std::string, Refusal> CheckName(std::string_view given) {
  try {
    std::string utf8(given);
    // What a text editor puts before a file's first line.
    if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.erase(0, kUtf8ByteOrderMark.size());
    // Trimming works alike on UTF-8 and code page 936, whose bytes of a
    // character other than ASCII are all 0x40 or above.
    utf8 = Trim(utf8);
    if (utf8.size() > kMaximumNameUtf8Bytes) {
      return Refusal{RefusalKind::kNameTooLong, texts::NameTooLong(kMaximumNameBytes)};
    }
    if (const char32_t invisible = FirstInvisibleOfAnInvisibleName(utf8); invisible != 0) {
      return Refusal{RefusalKind::kNameTooShort,
                     texts::NameShowsNothing(CharacterLabel(invisible))};
    }
    std::string name = Utf8ToAnsi(utf8);
    if (name.size() > kMaximumNameBytes) {
      return Refusal{RefusalKind::kNameTooLong, texts::NameTooLong(kMaximumNameBytes)};
    }
    // Trimming takes control characters off the ends; one inside would
    // reach the vendor's program, and the name it shows, as it is.
    const std::u16string characters = AnsiToUtf16(name);
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (characters[i] < 0x20 || characters[i] == 0x7F) {
        return Refusal{RefusalKind::kNameHasControlCharacter,
                       texts::NameHasControlCharacter(i + 1, CharacterLabel(characters[i]))};
      }
    }
    if (name.size() < kMinimumNameBytes) {
      return Refusal{RefusalKind::kNameTooShort, std::string(texts::kNameTooShort)};
    }
    return name;
  } catch (const TextConversionError& e) {
    return Refusal{
        RefusalKind::kNameNotEncodable,
        e.character().empty()
            ? texts::NameNotReadable(e.what())
            // An invisible character is named, not shown, where
            // it would move the text around it or show nothing.
            : texts::NameNotEncodable(
                  ShowsNothing(e.codePoint()) ? "" : EscapeControlCharacters(e.character()),
                  CharacterLabel(e.codePoint()), AnsiCodePageName())};
  }
}

std::variant<std::string, Refusal> ChooseIdentifier(MachineIdSources& sources, bool special) {
  ChosenMachineId chosen = ChooseMachineId(sources, special);
  // Never a different code in silence: where a source that the chosen
  // identifier rests on cannot be read from this process, the user is told
  // why and what to do instead.
  if (std::optional<Refusal> refusal = RefusalOf(chosen.shortfall)) return std::move(*refusal);
  return chosen.Id();
}

std::variant<std::string, Refusal> MakeMachineCode(MachineIdSources& sources,
                                                   const std::function<std::string()>& readName,
                                                   bool special) {
  const std::variant<std::string, Refusal> name = CheckName(readName());
  if (std::holds_alternative<Refusal>(name)) return name;
  const std::variant<std::string, Refusal> id = ChooseIdentifier(sources, special);
  if (std::holds_alternative<Refusal>(id)) return id;
  // The identifier goes in as composed; the name is read and checked again.
  const std::variant<std::string, Refusal> nameAgain = CheckName(readName());
  if (std::holds_alternative<Refusal>(nameAgain)) return nameAgain;
  return ScrambleAndEncode(
      JoinIdentifierAndName(std::get<std::string>(id), std::get<std::string>(nameAgain)),
      MachineCodeKey);
}

std::variant<std::string, Refusal> MakeMachineCode(MachineIdSources& sources, std::string_view name,
                                                   bool special) {
  return MakeMachineCode(
      sources, [name] { return std::string(name); }, special);
}

}  // namespace mc
