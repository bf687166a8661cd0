/*
 * Lists the machine's network interfaces through Windows Sockets and derives an adapter address
 * from generated UUIDs. The interface list is read once, while the component is constructed, and
 * needs a unit object that has already resolved WSAIoctl. The adapter address is worked out anew
 * on each request, with rpcrt4.dll loaded just for that call. Failures leave empty or zero results
 * and are not reported.
 */
#include "machineid/CnIP.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machineid/interface_info.h"
#include "machineid/adapter_address.h"

namespace mc {

namespace {

constexpr std::uint16_t kWinsockVersion11 = 0x0101;
constexpr std::uint32_t kInterfaceListBufferSize = 1024;
// The node is the last six of a UUID's 16 bytes, 10 to 15.
constexpr std::size_t kNodeOffset = 10;
constexpr std::size_t kNodeLength = std::tuple_size_v<HardwareAddress>;

// A library loaded for one operation and freed on every path.
class LoadedModule {
 public:
  LoadedModule(ModuleSeam& modules, std::string_view name)
      : modules_(modules), handle_(modules.Load(name)) {}
  ~LoadedModule() {
    if (handle_ != 0) modules_.Free(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  bool IsLoaded() const { return handle_ != 0; }
  // Passes the handle on unchecked, so callers test IsLoaded first.
  ModuleSeam::EntryPoint Resolve(std::string_view name) { return modules_.Resolve(handle_, name); }

 private:
  ModuleSeam& modules_;
  ModuleSeam::Handle handle_;
};

// Windows Sockets started for one enumeration and cleaned up on every path,
// the socket closed once it has opened.
class WinsockSession {
 public:
  explicit WinsockSession(SocketSeam& sockets) : sockets_(sockets) {
    sockets_.Startup(kWinsockVersion11);  // the result is not examined
    socket_ = sockets_.Open();
  }
  // The socket is closed before Cleanup, which ends the use of Windows Sockets; Cleanup runs even
  // where no socket opened.
  ~WinsockSession() {
    if (socket_ != SocketSeam::kInvalidSocket) sockets_.Close(socket_);
    sockets_.Cleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  SocketSeam::Socket socket() const { return socket_; }

 private:
  SocketSeam& sockets_;
  SocketSeam::Socket socket_ = SocketSeam::kInvalidSocket;
};

}  // namespace

// A failed load or lookup leaves wsaIoctl_ null, which EnumerateInterfaces takes as having no list
// to read.
CnIpUnit::CnIpUnit(ModuleSeam& modules) : modules_(modules) {
  ws2_32_ = modules_.Load("WS2_32.DLL");
  if (ws2_32_ != 0) wsaIoctl_ = modules_.Resolve(ws2_32_, "WSAIoctl");
}

CnIpUnit::~CnIpUnit() {
  // The entry point handed out by WSAIoctl() is valid only until here, so the unit must outlive
  // any enumeration that uses it.
  if (ws2_32_ != 0) modules_.Free(ws2_32_);
}

std::string DottedAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF);
  return text;
}

bool ParseDottedAddress(const std::string& text, std::uint32_t& address) {
  unsigned octets[4];
  char rest;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &octets[0], &octets[1], &octets[2], &octets[3],
                  &rest) != 4) {
    return false;
  }
  for (unsigned octet : octets) {
    if (octet > 255) return false;
  }
  if (octets[0] == 0) return false;
  address = octets[0] << 24 | octets[1] << 16 | octets[2] << 8 | octets[3];
  return true;
}

TCnIp::TCnIp(TCnComponent* owner, const CnIpSeams& seams) : TCnComponent(owner), seams_(seams) {
  EnumerateInterfaces();
}

void TCnIp::EnumerateInterfaces() {
  WinsockSession session(seams_.sockets);
  // Returning here leaves the list empty and the current address and mask zero; the session still
  // cleans up after itself.
  if (session.socket() == SocketSeam::kInvalidSocket || seams_.unit.WSAIoctl() == nullptr) return;

  std::uint8_t buffer[kInterfaceListBufferSize] = {};
  std::uint32_t returned = 0;
  if (!seams_.sockets.GetInterfaceList(seams_.unit.WSAIoctl(), session.socket(), buffer,
                                       sizeof buffer, returned)) {
    return;
  }
  // Clamping to the buffer keeps the loop from reading past it whatever count was reported, and
  // the division drops a partial last entry.
  const std::size_t count = std::min<std::size_t>(returned, sizeof buffer) / kInterfaceInfoSize;
  // Sized before parsing, so the list keeps its full count even when the loop stops early.
  ipGroups_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const InterfaceInfoEntry entry = ReadInterfaceInfo(buffer + i * kInterfaceInfoSize);
    // Each address goes through its dotted text, as the component always
    // did; one the parser rejects ends the list, and the entries from there
    // on stay zero.
    TIPInfo info;
    if (!ParseDottedAddress(DottedAddress(entry.address), info.IPAddress) ||
        !ParseDottedAddress(DottedAddress(entry.netmask), info.SubnetMask) ||
        !ParseDottedAddress(DottedAddress(entry.broadcast), info.BroadCast)) {
      break;
    }
    info.UpState = (entry.flags & kIffUp) != 0;
    info.Loopback = (entry.flags & kIffLoopback) != 0;
    info.SupportBroadcast = (entry.flags & kIffBroadcast) != 0;
    // Reached only when all three addresses parsed, so a half-filled entry is never stored.
    ipGroups_[i] = info;
  }
  if (!ipGroups_.empty()) {
    // Both stay zero if the first entry was rejected.
    currentAddress_ = ipGroups_[0].IPAddress;
    currentMask_ = ipGroups_[0].SubnetMask;
  }
}

std::optional<HardwareAddress> TCnIp::NodeBytes() const {
  LoadedModule rpcrt4(seams_.modules, "rpcrt4.dll");
  if (!rpcrt4.IsLoaded()) return {};
  // On the NT family UuidCreate makes random UUIDs, so the sequential call is the one whose node
  // can hold an adapter's address.
  const ModuleSeam::EntryPoint generator = rpcrt4.Resolve(
      seams_.platformFamily == kPlatformWin32NT ? "UuidCreateSequential" : "UuidCreate");
  if (generator == nullptr) return {};

  UuidSeam::Uuid first{}, second{};
  // Any status but kRpcSOk gives no address, even one that comes with a usable UUID.
  if (seams_.uuid.Generate(generator, first) != kRpcSOk) return {};
  if (seams_.uuid.Generate(generator, second) != kRpcSOk) return {};
  // A node that changes from one UUID to the next is no adapter's address.
  if (std::memcmp(first.data() + kNodeOffset, second.data() + kNodeOffset, kNodeLength) != 0) {
    return {};
  }
  HardwareAddress node;
  std::copy(first.begin() + kNodeOffset, first.begin() + kNodeOffset + kNodeLength, node.begin());
  return node;
}

std::string TCnIp::Mac_Address() const {
  const std::optional<HardwareAddress> node = NodeBytes();
  return node ? AdapterAddressText(*node) : std::string();
}

}  // namespace mc
