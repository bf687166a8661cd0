// Whether this machine's identifier holds: every source read many times,
// each reading on another of the processors the process may use, and the
// readings compared. What a vendor asks when a customer's code "changed".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machineid/explain.h"
#include "machineid/processors.h"

namespace mc {

// The different values one row took, in the order they first came, with
// the number of readings that gave each.
struct ValueCount {
  std::string value;
  int readings = 0;
};

struct SourceStability {
  std::string key, description;
  std::vector<ValueCount> values;
  std::string whyEmpty;  // of the first reading, when it gave nothing
  std::string change;    // how the values differ, when they do
  // The identifiers that rest on this source: "primary", "secondary".
  std::vector<std::string> touches;
  bool Moves() const { return values.size() > 1; }
};

struct IdentifierStability {
  std::string name;  // "primary" or "secondary"
  std::vector<ValueCount> values;
  std::vector<std::string> movingSources;  // keys of the moving sources it rests on
  bool Moves() const { return values.size() > 1; }
};

struct StabilityReport {
  int readings = 0;
  // The processors the readings after the first ran on in turn, and how
  // many of those could not be moved to their processor.
  ProcessorSet processors;
  int unmovedReadings = 0;
  std::vector<SourceStability> sources;  // S, M, U, A, P
  IdentifierStability primary, secondary;
  // The identifier the code is made from: the dialog's choice.
  IdentifierStability used;
  bool choiceChanged = false;  // primary in some readings, secondary in others
  SourceShortfall shortfall;   // of the first reading: no code is made then
  bool stable = false;         // the identifier used took one value
  std::string verdict;         // one line
};

inline constexpr int kDefaultStabilityReadings = 20;

// Each reading after the first on the next processor of `processors`.
StabilityReport CheckStability(MachineIdSources& sources, ProcessorSeam& processors, bool special,
                               int readings);

}  // namespace mc
