// The two compositions of the machine identifier: the hardware-derived text
// to which the main dialog appends "#*" and the name. Both query their
// sources afresh on every call and keep nothing between calls.
#pragma once

#include <optional>
#include <string>

#include "machineid/sources.h"
#include "text/ansi_string.h"

namespace mc {

// The rule that made a primary identifier.
enum class PrimaryRule { kDrive, kUnitSerial, kFallback };

// Drive serial and model; else the unit serial; else what is left of the
// unit serial, the adapter address and two pieces of the processor id.
// `rule`, when given, is set to the rule that made it. Over this machine's
// sources: machineid/system.h.
std::string GetPrimaryMachineId(MachineIdSources& sources, PrimaryRule* rule = nullptr);

// Whether a primary identifier is long enough to be used: at least 5 bytes
// once trimmed. Shorter ones give way to the secondary identifier.
inline constexpr std::size_t kMinimumPrimaryIdBytes = 5;
bool IsUsablePrimaryId(const std::string& primary);

// Processor id without its 0 and F digits, "_", adapter address.
std::string GetSecondaryMachineId(MachineIdSources& sources);

// Whether the fallback keeps any of P: only where what the unit serial
// left and the adapter address, `unitAndAdapterLength` characters together,
// leave room in its 15.
bool FallbackKeepsProcessor(std::size_t unitAndAdapterLength);

// The dialog's choice, shared with the reports that explain it: the primary
// identifier, unless it is not usable or `special` (the check box) asks
// for the secondary. The primary is always composed first; the secondary
// only when chosen.
struct ChosenMachineId {
  std::string primary;
  PrimaryRule primaryRule = PrimaryRule::kDrive;
  std::optional<std::string> secondary;
  // What the chosen identifier rests on and could not be read here, and
  // whether the machine is in sight at all; the dialog makes no code when
  // it is not empty.
  SourceShortfall shortfall;
  // What the primary could not read, also where it was not the one used.
  SourceShortfall primaryShortfall;

  bool SecondaryChosen() const { return secondary.has_value(); }
  const std::string& Id() const { return secondary ? *secondary : primary; }
};
ChosenMachineId ChooseMachineId(MachineIdSources& sources, bool special);

}  // namespace mc
