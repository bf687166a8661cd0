// machinecode's command line on any argument vector and any standard
// input, through the real option parser, the terminal toolkit and the
// dialog, on fake sources. The input is split at NUL bytes: the first
// piece's first byte chooses a terminal or not and which sources lack
// rights or processor 0, the second is standard input, the rest are the
// arguments. Picture files land in a scratch folder (a '/' in an argument
// becomes '_'), emptied after each run.
//  - the exit code is one of the documented ones;
//  - a refusal prints nothing on standard output, at a terminal too;
//  - a code printed decodes to one of the machine's two identifiers, one
//    whose sources were there, and to a name of 5 bytes or more, trimmed,
//    without control characters.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "branding.h"
#include "fuzz/fuzz_check.h"
#include "issuer/decoded_code.h"
#include "machinecode/decrypt.h"
#include "tests/support/fake_sources.h"

namespace {

constexpr const char* kPrimary = "12345678ABDISK ";
constexpr const char* kSecondary = "36A92187BAE3BEBB_0A1B2C3D4E5F";

std::filesystem::path& Scratch() {
  static std::filesystem::path scratch;
  return scratch;
}

std::vector<std::string> SplitAtNul(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  return pieces;
}

bool PrintsNothingOnRefusal(int exitCode) {
  switch (exitCode) {
    case mc::kExitDeclined:
    case mc::kExitUsage:
    case mc::kExitNameTooShort:
    case mc::kExitNameNotEncodable:
    case mc::kExitRightsMissing:
    case mc::kExitProcessorOutOfReach:
    case mc::kExitNameHasControlCharacter:
    case mc::kExitMachineNotVisible:
    case mc::kExitNameTooLong:
    case mc::kExitInputEnded: return true;
  }
  return false;
}

void CheckCode(const std::string& code, bool rightsMissing, bool processorOutOfReach) {
  const mc::DecodedMachineCode decoded = mc::DecodeMachineCode(code, mc::MachineCodeKey);
  FUZZ_CHECK(decoded.identifier == kPrimary || decoded.identifier == kSecondary);
  if (decoded.identifier == kPrimary) FUZZ_CHECK(!rightsMissing);
  if (decoded.identifier == kSecondary) FUZZ_CHECK(!processorOutOfReach);
  const std::string& name = decoded.name;
  FUZZ_CHECK(name.size() >= 5);
  FUZZ_CHECK(name.front() != ' ' && name.back() != ' ');
  FUZZ_CHECK(mc::fuzz::HasNoControlCharacter(name.data(), name.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/fuzz-command-line-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  Scratch() = pattern;
  FUZZ_CHECK(chdir(pattern) == 0);
  std::atexit([] { std::filesystem::remove_all(Scratch()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces = SplitAtNul(data, size);
  const unsigned flags = pieces[0].empty() ? 0 : static_cast<unsigned char>(pieces[0][0]);
  const bool terminal = flags & 1;
  const bool rightsMissing = flags & 2;
  const bool processorOutOfReach = flags & 4;
  const std::string input = pieces.size() > 1 ? pieces[1] : "";
  std::vector<std::string> args(pieces.begin() + std::min<std::size_t>(pieces.size(), 2),
                                pieces.end());
  for (std::string& arg : args) {
    for (char& c : arg) {
      if (c == '/') c = '_';
    }
  }

  mc::test_support::FakeSources sources;
  sources.serial = "XY12345678AB";
  sources.model = "DISK 500GB";
  sources.adapter = mc::test_support::kAdapter;
  sources.processor = mc::test_support::kProcessor;
  if (rightsMissing) sources.rightsShortfall = "no rights to /dev/sda";
  if (processorOutOfReach) sources.processorShortfall = "processor 0 is out of reach";
  const mc::MachineAccess machine{sources, [](bool) { return mc::MachineIdExplanation{}; },
                                  [](bool, int readings) {
                                    mc::StabilityReport report;
                                    report.readings = readings;
                                    return report;
                                  }};
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = mc::RunMachineCodeCli(args, in, out, err, terminal, machine);

  FUZZ_CHECK(exitCode >= 0 && exitCode < static_cast<int>(std::size(mc::kEndings)));
  if (PrintsNothingOnRefusal(exitCode)) FUZZ_CHECK(out.str().empty());
  const bool codeMade = exitCode == mc::kExitSuccess || exitCode == mc::kExitQrCodeFailed ||
                        exitCode == mc::kExitPictureNotWritten;
  const std::string firstLine = out.str().substr(0, out.str().find('\n'));
  const bool looksLikeCode =
      !firstLine.empty() &&
      firstLine.find_first_not_of(mc::kMachineCodeAlphabet) == std::string::npos;
  if (codeMade && looksLikeCode && firstLine.size() > 24) {
    CheckCode(firstLine, rightsMissing, processorOutOfReach);
  }

  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  return 0;
}
