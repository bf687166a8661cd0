#include "machineid/interface_info.h"

#include <cstring>

namespace mc {

namespace {

std::uint32_t ReadAddress(const std::uint8_t* sockaddr) {
  const std::uint8_t* a = sockaddr + kSockaddrInAddrOffset;  // network order
  return static_cast<std::uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3];
}

void WriteAddress(std::uint32_t address, std::uint8_t* sockaddr) {
  sockaddr[0] = kAfInet & 0xFF;  // sin_family, little-endian
  sockaddr[1] = kAfInet >> 8;
  std::uint8_t* a = sockaddr + kSockaddrInAddrOffset;
  a[0] = static_cast<std::uint8_t>(address >> 24);
  a[1] = static_cast<std::uint8_t>(address >> 16);
  a[2] = static_cast<std::uint8_t>(address >> 8);
  a[3] = static_cast<std::uint8_t>(address);
}

}  // namespace

InterfaceInfoEntry ReadInterfaceInfo(const std::uint8_t* entry) {
  InterfaceInfoEntry info;
  const std::uint8_t* f = entry + kInterfaceFlagsOffset;  // little-endian u_long
  info.flags = static_cast<std::uint32_t>(f[0]) | f[1] << 8 | f[2] << 16 |
               static_cast<std::uint32_t>(f[3]) << 24;
  info.address = ReadAddress(entry + kInterfaceAddressOffset);
  info.broadcast = ReadAddress(entry + kInterfaceBroadcastOffset);
  info.netmask = ReadAddress(entry + kInterfaceNetmaskOffset);
  return info;
}

void WriteInterfaceInfo(const InterfaceInfoEntry& info, std::uint8_t* entry) {
  std::memset(entry, 0, kInterfaceInfoSize);
  for (int i = 0; i < 4; ++i) entry[kInterfaceFlagsOffset + i] = static_cast<std::uint8_t>(info.flags >> (8 * i));
  WriteAddress(info.address, entry + kInterfaceAddressOffset);
  WriteAddress(info.broadcast, entry + kInterfaceBroadcastOffset);
  WriteAddress(info.netmask, entry + kInterfaceNetmaskOffset);
}

}  // namespace mc
