// The machine's physical network adapters on Linux, in a fixed order, with
// their permanent hardware addresses: A is the first one's.
//
// An adapter counts when it is an Ethernet-type interface backed by a
// device: never a bridge, bond, veth, tun/tap, ifb, dummy, docker, VPN or
// other virtual interface. Its address is the permanent one the driver
// reports (ETHTOOL_GPERMADDR); without that, the current address only when
// the kernel marks it permanent (addr_assign_type 0). An address the system
// randomised or set is never used: such an adapter without a permanent
// address does not count. Order: built-in adapters before external ones
// (attached through USB, below a removable bridge such as a Thunderbolt or
// USB4 dock's, or on a Thunderbolt link), then by the device's place on the
// buses (its sysfs path), then by name; so neither virtual interfaces nor a
// dock coming and going move a built-in adapter from the first place.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machineid/adapter_address.h"
#include "machineid/linux/sysfs.h"

namespace mc {

// The driver's permanent address of an interface, if it reports one.
using PermanentAddressQuery = std::function<std::optional<HardwareAddress>(const std::string&)>;

struct NetworkAdapter {
  std::string name;
  std::string devicePath;
  HardwareAddress address;
  bool external = false;  // see linux_fs::IsExternalDevicePath
};

std::vector<NetworkAdapter> ListPhysicalAdapters(const linux_fs::Roots& roots,
                                                 const PermanentAddressQuery& permanentAddress);

// ETHTOOL_GPERMADDR on the running system.
std::optional<HardwareAddress> SystemPermanentAddress(const std::string& interfaceName);

// "0a:1b:2c:3d:4e:5f" as six bytes.
std::optional<HardwareAddress> ParseHardwareAddress(const std::string& text);

}  // namespace mc
