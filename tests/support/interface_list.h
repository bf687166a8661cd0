// SIO_GET_INTERFACE_LIST replies for the fake sockets: INTERFACE_INFO
// entries written as Windows Sockets lays them out (machineid/interface_info.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "machineid/interface_info.h"

namespace mc::test_support {

inline void WriteInterfaceAddress(std::uint32_t address, std::uint8_t* sockaddr) {
  sockaddr[0] = kAfInet & 0xFF;  // sin_family, little-endian
  sockaddr[1] = kAfInet >> 8;
  std::uint8_t* a = sockaddr + kSockaddrInAddrOffset;  // network order
  a[0] = static_cast<std::uint8_t>(address >> 24);
  a[1] = static_cast<std::uint8_t>(address >> 16);
  a[2] = static_cast<std::uint8_t>(address >> 8);
  a[3] = static_cast<std::uint8_t>(address);
}

inline void WriteInterfaceInfo(const InterfaceInfoEntry& info, std::uint8_t* entry) {
  std::memset(entry, 0, kInterfaceInfoSize);
  for (int i = 0; i < 4; ++i) {
    entry[kInterfaceFlagsOffset + i] = static_cast<std::uint8_t>(info.flags >> (8 * i));
  }
  WriteInterfaceAddress(info.address, entry + kInterfaceAddressOffset);
  WriteInterfaceAddress(info.broadcast, entry + kInterfaceBroadcastOffset);
  WriteInterfaceAddress(info.netmask, entry + kInterfaceNetmaskOffset);
}

}  // namespace mc::test_support
