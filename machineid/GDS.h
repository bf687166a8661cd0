// The two compositions of the machine identifier: the hardware-derived text
// to which the main dialog appends "#*" and the name. Both query their
// sources afresh on every call and keep nothing between calls.
#pragma once

#include <optional>
#include <string>

#include "machineid/composition.h"
#include "machineid/sources.h"
#include "text/ansi_string.h"

namespace mc {

// How a primary identifier was made: the rule that gave it, and the
// sources whose values it depends on: what that rule read, and what the
// rules before it read and found too little in; P only where the
// fallback's cut leaves room for it.
struct PrimaryComposition {
  MachineIdRule rule = MachineIdRule::kDrive;
  SourceSet sources;
};

// Drive serial and model; else the unit serial; else what is left of the
// unit serial, the adapter address and two pieces of the processor id.
// `made`, when given, is set to how it was made. Over this machine's
// sources: machineid/system.h.
std::string GetPrimaryMachineId(MachineIdSources& sources, PrimaryComposition* made = nullptr);

// Whether a primary identifier is long enough to be used: at least 5 bytes
// once trimmed. Shorter ones give way to the secondary identifier.
bool IsUsablePrimaryId(const std::string& primary);

// Processor id without its 0 and F digits, "_", adapter address.
std::string GetSecondaryMachineId(MachineIdSources& sources);

// The dialog's choice, shared with the reports that explain it: the primary
// identifier, unless it is not usable or `special` (the check box) asks
// for the secondary. The primary is always composed first; the secondary
// only when chosen.
struct ChosenMachineId {
  std::string primary;
  MachineIdRule primaryRule = MachineIdRule::kDrive;
  SourceSet primarySources;  // whose values the primary depends on
  std::optional<std::string> secondary;
  // The sources whose values the identifier used depends on: its own, and
  // where the secondary replaced a primary too short, the primary's too,
  // whose values made that choice.
  SourceSet sources;
  // What the chosen identifier rests on and could not be read here, and
  // whether the machine is in sight at all; the dialog makes no code when
  // it is not empty.
  SourceShortfall shortfall;
  // What the primary could not read, also where it was not the one used.
  SourceShortfall primaryShortfall;

  bool SecondaryChosen() const { return secondary.has_value(); }
  const std::string& Id() const { return secondary ? *secondary : primary; }
  MachineIdRule Rule() const { return secondary ? MachineIdRule::kSecondary : primaryRule; }
};
ChosenMachineId ChooseMachineId(MachineIdSources& sources, bool special);

}  // namespace mc
