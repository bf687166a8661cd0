// Why the machine identifier is what it is: each source's value or the
// reason it is empty, which rule made the primary identifier, which one the
// dialog would use, and which sources gave different values when read
// again. For the user's own eyes and for support; nothing of it goes into
// a machine code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machineid/composition.h"
#include "machineid/sources.h"

namespace mc {

// One reading of the five sources, and the identifiers composed from them
// as the dialog composes them.
struct MachineIdReading {
  std::array<SourceReading, kSourceCount> sources;
  // The dialog's choice as it made it: the primary's rule, the sources the
  // primary rests on and those the identifier used rests on.
  MachineIdRule primaryRule = MachineIdRule::kDrive;
  SourceSet primarySources, usedSources;
  std::string primary, secondary;
  bool secondaryChosen = false;
  SourceShortfall shortfall;         // what stops the dialog making a code
  SourceShortfall primaryShortfall;  // what the primary lacked, used or not
};

MachineIdReading ReadMachineId(MachineIdSources& sources, bool special);

// Which registers of two 32-digit processor identifiers differ, e.g. "EBX";
// empty when they are not both whole.
std::string RegistersThatDiffer(const std::string& a, const std::string& b);

struct SourceExplanation {
  std::string key;          // "S", "M", "U", "A", "P"
  std::string description;  // what the source is
  std::string value;        // ANSI bytes as delivered
  std::string whyEmpty;     // set when the value is empty
  // The second reading, when it differed from the first, and how.
  std::optional<std::string> secondReading;
  std::string difference;
};

struct MachineIdExplanation {
  std::vector<SourceExplanation> sources;  // S, M, U, A, P
  std::string primaryRule;
  std::string primary;
  std::string secondary;
  bool secondaryChosen = false;
  SourceShortfall shortfall;
  SourceShortfall primaryShortfall;
};

// Two readings, `special` as the check box.
MachineIdExplanation ExplainMachineId(MachineIdSources& sources, bool special);

}  // namespace mc
