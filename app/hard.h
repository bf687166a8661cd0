// Tfrm_getuserinfo, the main dialog's logic: takes the name, makes the
// machine code, shows and copies it, and copies the contacts on request.
// Written once against DialogToolkit.
#pragma once

#include "app/refusals.h"
#include "app/toolkit.h"
#include "machineid/sources.h"

namespace mc {

// How an OK press ended. The windows ignore it; the command line turns it
// into its exit code.
struct OkOutcome {
  enum class End { kDeclined, kRefused, kCodeMade };
  End end;
  RefusalKind refusal{};  // why, where Refused

  static constexpr OkOutcome Declined() { return {End::kDeclined}; }
  static constexpr OkOutcome Refused(RefusalKind kind) { return {End::kRefused, kind}; }
  static constexpr OkOutcome CodeMade() { return {End::kCodeMade}; }
  bool operator==(const OkOutcome&) const = default;
};

class Tfrm_getuserinfo {
 public:
  static constexpr int kHintHidePauseMs = 30000;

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
  DialogToolkit& toolkit_;
  MachineIdSources& sources_;
};

}  // namespace mc
