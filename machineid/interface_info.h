// INTERFACE_INFO, one entry of the SIO_GET_INTERFACE_LIST reply: flags,
// then the address, the broadcast address and the netmask, each a 24-byte
// sockaddr_gen whose sockaddr_in keeps the address in network order at 4.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mc {

inline constexpr std::size_t kInterfaceInfoSize = 76;
inline constexpr std::size_t kInterfaceFlagsOffset = 0;
inline constexpr std::size_t kInterfaceAddressOffset = 4;
inline constexpr std::size_t kInterfaceBroadcastOffset = 28;
inline constexpr std::size_t kInterfaceNetmaskOffset = 52;
inline constexpr std::size_t kSockaddrInAddrOffset = 4;
inline constexpr std::uint16_t kAfInet = 2;

inline constexpr std::uint32_t kIffUp = 1;
inline constexpr std::uint32_t kIffBroadcast = 2;
inline constexpr std::uint32_t kIffLoopback = 4;

// Addresses with the first octet in the top byte.
struct InterfaceInfoEntry {
  std::uint32_t flags = 0;
  std::uint32_t address = 0;
  std::uint32_t broadcast = 0;
  std::uint32_t netmask = 0;
};

InterfaceInfoEntry ReadInterfaceInfo(const std::uint8_t* entry);

}  // namespace mc
