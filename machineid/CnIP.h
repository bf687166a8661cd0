// Unit CnIP: TCnIp, the network component whose Mac_Address is the node
// field of the UUIDs that Windows' RPC runtime generates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machineid/adapter_address.h"
#include "machineid/platform.h"

namespace mc {

// The component base: a component knows the component that owns it.
class TCnComponent {
 public:
  explicit TCnComponent(TCnComponent* owner) : owner_(owner) {}
  virtual ~TCnComponent() = default;
  TCnComponent(const TCnComponent&) = delete;
  TCnComponent& operator=(const TCnComponent&) = delete;
  TCnComponent* Owner() const { return owner_; }

 private:
  TCnComponent* owner_;
};

// Unit start and end: WS2_32.DLL is loaded and "WSAIoctl" resolved when the
// unit starts, and the library freed when it ends.
class CnIpUnit {
 public:
  explicit CnIpUnit(ModuleSeam& modules);
  ~CnIpUnit();
  CnIpUnit(const CnIpUnit&) = delete;
  CnIpUnit& operator=(const CnIpUnit&) = delete;
  ModuleSeam::EntryPoint WSAIoctl() const { return wsaIoctl_; }

 private:
  ModuleSeam& modules_;
  ModuleSeam::Handle ws2_32_ = 0;
  ModuleSeam::EntryPoint wsaIoctl_ = nullptr;
};

struct CnIpSeams {
  ModuleSeam& modules;
  UuidSeam& uuid;
  SocketSeam& sockets;
  const CnIpUnit& unit;
  std::uint32_t platformFamily;
};

// One interface of the list (addresses with the first octet in the top byte).
struct TIPInfo {
  std::uint32_t IPAddress = 0;
  std::uint32_t SubnetMask = 0;
  std::uint32_t BroadCast = 0;
  bool UpState = false;
  bool Loopback = false;
  bool SupportBroadcast = false;
};
using TIPGroup = std::vector<TIPInfo>;

class TCnIp : public TCnComponent {
 public:
  // Enumerates the interfaces; never fails towards the caller.
  TCnIp(TCnComponent* owner, const CnIpSeams& seams);

  // The node field as 12 upper-case hex digits, or empty.
  std::string Mac_Address() const;

  // No program calls these: they are defined in machineid/legacy
  // (CnIP_getters.cpp), which no shipped build links.
  // The node with "-" between the bytes (17 characters), or empty.
  std::string MacAddress() const;
  std::string IPAddress() const;    // the current address, dotted
  std::string SubnetMask() const;   // the current mask, dotted
  std::string BroadCastIP() const;  // the current address with the host bits set
  std::string ComputerName() const;

  const TIPGroup& IPGroups() const { return ipGroups_; }

 private:
  void EnumerateInterfaces();
  // The six node bytes when both UUIDs agree on them, else empty.
  std::optional<HardwareAddress> NodeBytes() const;

  CnIpSeams seams_;
  TIPGroup ipGroups_;
  std::uint32_t currentAddress_ = 0;
  std::uint32_t currentMask_ = 0;
};

// Dotted text of an address whose first octet is in the top byte.
std::string DottedAddress(std::uint32_t address);
// Parses dotted text back; false for text it rejects (first octet 0).
bool ParseDottedAddress(const std::string& text, std::uint32_t& address);

}  // namespace mc
