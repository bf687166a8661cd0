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

#include "machineid/sources.h"

namespace mc {

// The sources, in the order the explanations list them.
enum SourceIndex : std::size_t {
  kSerialSource,      // S
  kModelSource,       // M
  kUnitSerialSource,  // U
  kAdapterSource,     // A
  kProcessorSource,   // P
  kSourceCount,
};
struct SourceName {
  const char* key;
  const char* description;
};
inline constexpr std::array<SourceName, kSourceCount> kSources = {{
    {"S", "serial number of physical drive 0"},
    {"M", "model of physical drive 0"},
    {"U", "unit serial number of physical drive 0 (SCSI page 0x80)"},
    {"A", "network adapter address (UUID node)"},
    {"P", "processor identifier (CPUID leaf 1 of processor 0)"},
}};

// One reading of the five sources, and the identifiers composed from them
// as the dialog composes them.
struct MachineIdReading {
  std::array<SourceReading, kSourceCount> sources;
  std::string primaryRule;
  // The sources the primary rests on: those of its rule and of the rules
  // that came before it.
  std::vector<std::string> primaryKeys;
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
