// machinecode-issue: the vendor's signing key made once, and registration
// codes signed with it, each for the machine and the name of one machine
// code as a customer sent it.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace mc {

// The one table of the program's endings; its --help lists them.
enum IssueExitCode : int {
  kIssueSuccess = 0,
  kIssueMalformed = 1,  // no machine code could be read, or not exactly one
  kIssueUsage = 2,
  kIssueDamaged = 3,          // the code's name could not have come from the tool
  kIssueAmbiguous = 4,        // more than one reading fits, and --name picks none
  kIssueNotSignable = 5,      // the identifier fits no form, or not the form asked for
  kIssueKeyUnusable = 6,      // the key file could not be read, is open to others, or holds no key
  kIssueKeyNotMade = 7,       // keygen: the key could not be made or written; sign: not signed
  kIssuePictureFailed = 8,    // a QR picture could not be written
  kIssueOutputFailed = 11,    // standard output or standard error could not be written
  kIssueOutOfResources = 15,  // out of memory, or the code page converter cannot be used
};

// Runs machinecode-issue with `args` (program name excluded): "keygen" or
// "sign" and their options, or --help, --version. A machine code comes from
// the arguments or, when none is given or it is "-", from `in`. `today` is
// the issue date and the earliest expiry.
int RunMachineCodeIssue(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err, std::chrono::sys_days today);

}  // namespace mc
