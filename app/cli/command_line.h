// machinecode: the main dialog on a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "machineid/explain.h"
#include "machineid/stability.h"
#include "machineid/sources.h"

namespace mc {

// Exit codes of machinecode, documented in its --help and the README.
enum CliExitCode : int {
  kExitSuccess = 0,
  kExitDeclined = 1,          // the computer was not confirmed
  kExitUsage = 2,             // unknown option, missing value, ...
  kExitNameTooShort = 3,      // fewer than 5 bytes after trimming
  kExitNameNotEncodable = 4,  // a character the ANSI code page cannot hold
  kExitRightsMissing = 5,     // a hardware identifier needs more rights
  kExitQrCodeFailed = 6,      // the code was made, but no QR code holds it
  kExitProcessorOutOfReach = 7,  // the process may not run on processor 0
  kExitUnstable = 8,          // --check-stability: the identifier moved
  kExitNameHasControlCharacter = 9,  // a line break, tab or other control character inside
  kExitPictureNotWritten = 10,       // the code was made, its picture file could not be written
};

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
// standard input is a terminal and something is left to ask.
int RunMachineCodeCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool stdinIsTerminal, const MachineAccess& machine);

}  // namespace mc
