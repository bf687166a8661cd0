// machinecode-issue: the vendor's side. Makes the signing key and signs
// registration codes for the machine codes customers send.
#include <chrono>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

#include "issuer/issue_cli.h"
#include "text/codepage.h"
#include "text/standard_streams.h"

namespace {

// The private key is in this process's memory while it signs: no core
// file is written of it, and no other process of the user may read it.
void KeepMemoryToItself() {
#if !defined(_WIN32)
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepMemoryToItself();
  try {
    mc::StandardStreams streams("machinecode-issue",
                                {mc::kIssueOutputFailed, mc::kIssueOutOfResources});
#if defined(_WIN32)
    SetConsoleOutputCP(CP_UTF8);  // the names are printed in UTF-8
#endif
    const std::vector<std::string> args = streams.Arguments(argc, argv);
    if (mc::AsksForJson(args, {"--out", "--key", "--expires", "--features", "--name", "--image",
                               "--qr-png", "--qr-svg"})) {
      streams.KeepOutputUtf8();
    }
    // keygen keeps no key whose public key nobody saw: a closed standard
    // output fails its writing at once, not only at the end.
    if (streams.OutputClosedAtStart()) streams.out().setstate(std::ios::badbit);
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return streams.Finish(
        mc::RunMachineCodeIssue(args, streams.in(), streams.out(), streams.err(), today));
  } catch (const std::bad_alloc&) {
    return mc::ReportOutOfResources("machinecode-issue", "out of memory", "",
                                    mc::kIssueOutOfResources);
  } catch (const mc::ConverterUnavailable& e) {
    return mc::ReportOutOfResources("machinecode-issue", "the code page converter cannot be used",
                                    e.what(), mc::kIssueOutOfResources);
  }
}
