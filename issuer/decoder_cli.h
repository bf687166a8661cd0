// machinecode-decode: machine codes, as vendors receive them, read back
// into the identifier and the name they were made from.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace mc {

// Where several apply, the run ends with the first in this order of
// 11, 1, 3, 4 (a failed output first, then the worst of the codes).
enum DecoderExitCode : int {
  kDecoderSuccess = 0,    // every code decoded
  kDecoderMalformed = 1,  // a code or a picture could not be read
  kDecoderUsage = 2,
  kDecoderDamaged = 3,          // a code decoded, but its name shows damage (cut short?)
  kDecoderAmbiguous = 4,        // more than one reading fits
  kDecoderOutputFailed = 11,    // standard output or standard error could not be written
  kDecoderOutOfResources = 15,  // out of memory, or the code page converter cannot be used
};

// Runs machinecode-decode with `args` (program name excluded). Codes come
// from the arguments, or from `in` when none is given or one is "-", each
// decoded and printed as soon as the text after it shows that it is whole.
int RunMachineCodeDecode(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err);

}  // namespace mc
