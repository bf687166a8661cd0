// Why the machine identifier is what it is: each source's value or the
// reason it is empty, which rule made the primary identifier, and which
// sources gave different values in two readings. For the user's own eyes
// and for support; nothing of it goes into a machine code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machineid/CnIP.h"
#include "machineid/legacy_ports.h"
#include "machineid/platform.h"

namespace mc {

struct SourceExplanation {
  std::string key;          // "S", "M", "U", "A", "P"
  std::string description;  // what the source is
  std::string value;        // ANSI bytes as delivered
  std::string whyEmpty;     // set when the value is empty
  // The second reading, when it differed from the first, and how.
  std::optional<std::string> secondReading;
  std::string difference;
};

struct MachineIdExplanation {
  std::vector<SourceExplanation> sources;  // S, M, U, A, P
  std::string primaryRule;
  std::string primary;
  std::string secondary;
  std::string rightsShortfall;  // empty when every source could be asked
};

MachineIdExplanation ExplainMachineId(PlatformSeams& platform, PortSeam& ports,
                                      const CnIpUnit& cnIpUnit, std::uint32_t platformFamily);

}  // namespace mc
