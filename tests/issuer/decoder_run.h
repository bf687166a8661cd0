// machinecode-decode run in the test's own process, as its main() runs it.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "issuer/decoder_cli.h"

namespace mc {

struct DecoderRun {
  int exitCode;
  std::string out, err;
};

inline DecoderRun Decode(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunMachineCodeDecode(args, in, out, err);
  return {exitCode, out.str(), err.str()};
}

}  // namespace mc
