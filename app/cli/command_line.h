// machinecode: the main dialog on a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/qr_pictures.h"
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
// `qrTerminal`: what --qr's picture on `err` may use.
int RunMachineCodeCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool stdinIsTerminal, const MachineAccess& machine,
                      QrTerminal qrTerminal = {});

}  // namespace mc
