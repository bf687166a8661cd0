/*
 * Decodes one raw interface entry byte by byte, so that neither the host's byte order nor the
 * buffer's alignment matters; no length is passed, so the caller must supply a whole entry.
 */
#include "machineid/interface_info.h"

namespace mc {

namespace {

std::uint32_t ReadAddress(const std::uint8_t* sockaddr) {
  const std::uint8_t* a = sockaddr + kSockaddrInAddrOffset;  // network order
  // Bytes 192, 168, 1, 2 give 0xC0A80102.
  return static_cast<std::uint32_t>(a[0]) << 24 | a[1] << 16 | a[2] << 8 | a[3];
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

}  // namespace mc
