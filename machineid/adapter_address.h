// A, the network adapter address, as both platforms give it: the six bytes
// of an adapter's hardware address (the UUID node on Windows, the
// permanent address on Linux) as 12 upper-case hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mc {

using HardwareAddress = std::array<std::uint8_t, 6>;

std::string AdapterAddressText(const HardwareAddress& address);

}  // namespace mc
