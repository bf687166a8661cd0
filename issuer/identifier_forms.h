// What a machine identifier, read back from a code, says of the machine:
// the forms of composition it fits, each with the pieces of the sources
// that can be recovered from it and what the composition threw away. The
// composition marks neither its form nor where one source ends and the
// next begins, so where several readings fit, all are given, and nothing
// is guessed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machineid/composition.h"

namespace mc {

// A few words for the form a rule gives an identifier, e.g. "the drive's
// serial number and model"; its name in the JSON output is the rule's key.
std::string_view FormDescription(MachineIdRule rule);

struct IdentifierPiece {
  std::string sources;  // "S", "U", "A", "P", or "S+M" where they cannot be told apart
  std::string what;     // what the piece is, in words
  std::string value;    // its bytes, as they stand in the identifier
};

struct IdentifierReading {
  MachineIdRule rule;  // the rule that could have made it
  std::vector<IdentifierPiece> pieces;
  std::vector<std::string> lost;  // what the composition dropped, in words
};

// Every form `identifier` (code page bytes, as decoded) fits, in the order
// of the rules; empty when it fits none, so that no copy of this tool made
// it.
std::vector<IdentifierReading> ReadIdentifier(std::string_view identifier);

// What differs between the identifiers of two codes, in sentences a vendor
// can send back ("the network adapter changed; the processor is the same").
std::vector<std::string> CompareIdentifiers(std::string_view before, std::string_view after);

}  // namespace mc
