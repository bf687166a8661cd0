// TCnIp's getters that no program calls; no shipped build links them (see
// README.md here).
#include "machineid/CnIP.h"

namespace mc {

std::string TCnIp::MacAddress() const {
  const std::string plain = Mac_Address();
  std::string dashed;
  for (std::size_t i = 0; i < plain.size(); i += 2) {
    if (i) dashed += '-';
    dashed += plain.substr(i, 2);
  }
  return dashed;
}

std::string TCnIp::IPAddress() const { return DottedAddress(currentAddress_); }
std::string TCnIp::SubnetMask() const { return DottedAddress(currentMask_); }
std::string TCnIp::BroadCastIP() const { return DottedAddress(currentAddress_ | ~currentMask_); }
std::string TCnIp::ComputerName() const { return seams_.sockets.HostName(); }

}  // namespace mc
