// Tfrm_getuserinfo, the main dialog's logic: takes the name, makes the
// machine code, shows and copies it, and copies the contacts on request.
// Written once against DialogToolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/toolkit.h"
#include "machineid/sources.h"

namespace mc {

// How an OK press ended. The windows ignore it; the command line turns it
// into its exit code.
enum class OkOutcome {
  Declined,          // the confirmation was not answered Yes
  NameTooShort,      // fewer than 5 bytes after trimming
  NameNotEncodable,  // a character the ANSI code page cannot hold
  NameHasControlCharacter,  // a line break, tab or other control character inside
  RightsMissing,     // a hardware identifier needs rights the process lacks
  ProcessorOutOfReach,  // the process may not run on processor 0, which P is read on
  MachineNotVisible,  // the process sees no disk and no adapter of the machine
  NameTooLong,        // longer than the name limit
  CodeMade,
};

class Tfrm_getuserinfo {
 public:
  static constexpr int kHintHidePauseMs = 30000;
  static constexpr std::size_t kMinimumNameBytes = 5;
  // The longest name, in code page 936 after trimming, on every road: 1 MiB
  // gives a machine code of about 1.4 million characters.
  static constexpr std::size_t kMaximumNameBytes = std::size_t{1} << 20;
  // The most UTF-8 such a name takes: 3 bytes for a Chinese character's 2.
  // Past it a name is refused before it is converted.
  static constexpr std::size_t kMaximumNameUtf8Bytes = kMaximumNameBytes / 2 * 3;

  // `sources`: the machine the identifier is read from.
  Tfrm_getuserinfo(DialogToolkit& toolkit, MachineIdSources& sources);

  void FormCreate();
  OkOutcome btn_okClick();
  void edtDblClick();
  void Label4DblClick();
  void Label5DblClick();
  void Edit1DblClick();
  void Button1Click();
  void Label1DblClick();

 private:
  // The name in the ANSI code page, without a UTF-8 byte order mark at its
  // start, trimmed; nullopt after telling the user why it cannot be taken,
  // with the outcome in `refused`. Refused in this order: too long, made
  // only of characters that show nothing, not encodable, too long in the
  // code page, a control character inside (the length is checked last by
  // btn_okClick).
  std::optional<std::string> ReadTrimmedName(OkOutcome& refused);

  DialogToolkit& toolkit_;
  MachineIdSources& sources_;
};

}  // namespace mc
