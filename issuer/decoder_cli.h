// machinecode-decode: machine codes, as vendors receive them, read back
// into the identifier and the name they were made from.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace mc {

enum DecoderExitCode : int {
  kDecoderSuccess = 0,   // every code decoded
  kDecoderMalformed = 1, // a code did not
  kDecoderUsage = 2,
  kDecoderOutputFailed = 11,    // standard output or standard error could not be written
  kDecoderOutOfResources = 15,  // out of memory, or the code page converter cannot be used
};

// Runs machinecode-decode with `args` (program name excluded). Codes come
// from the arguments, or one per line from `in` when none is given or one
// is "-".
int RunMachineCodeDecode(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err);

}  // namespace mc
