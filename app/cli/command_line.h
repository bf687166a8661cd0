// machinecode: the main dialog on a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/refusals.h"
#include "machineid/explain.h"
#include "machineid/stability.h"
#include "machineid/sources.h"

namespace mc {

// What the command line reads the machine through.
struct MachineAccess {
  MachineIdSources& sources;
  // Both with `special` as the check box.
  std::function<MachineIdExplanation(bool special)> explain;
  std::function<StabilityReport(bool special, int readings)> checkStability;
};

// This machine's sources and their explanation.
MachineAccess SystemMachineAccess();

// Runs machinecode with `args` (program name excluded). Interactive when
// standard input is a terminal and something is left to ask; `out` gets
// the code alone, `err` the prompts, the result panel and the messages.
// `qrColours`: --qr's picture on `err` may have colour escapes.
int RunMachineCodeCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool stdinIsTerminal, const MachineAccess& machine,
                      bool qrColours = false);

}  // namespace mc
