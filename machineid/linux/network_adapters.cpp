/*
 * Turns the entries of /sys/class/net into a sorted list of physical adapters. Each name must pass
 * the virtual-interface filter and the type check, then yield a usable address, first from the
 * injected query and then from sysfs. SystemPermanentAddress is the query for the running system;
 * passing it in as a function lets another one stand in for it.
 */
#include "machineid/linux/network_adapters.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>

namespace mc {

namespace {

using namespace linux_fs;

constexpr long long kArphrdEther = 1;
constexpr long long kAddrAssignPermanent = 0;
constexpr std::array<std::string_view, 17> kVirtualPrefixes = {
    "veth",  "docker", "br-",     "virbr", "vnet",      "tap",  "tun",  "wg",  "ifb",
    "dummy", "vmnet",  "vboxnet", "zt",    "tailscale", "utun", "bond", "team"};

// The low bit of the first byte marks a group address: 33:... is refused, as is broadcast ff:...,
// while 02:... passes.
bool IsUsable(const HardwareAddress& address) {
  const bool zero =
      std::all_of(address.begin(), address.end(), [](std::uint8_t b) { return b == 0; });
  const bool multicast = (address[0] & 0x01) != 0;
  return !zero && !multicast;
}

bool IsVirtual(const Roots& roots, const std::string& name) {
  for (std::string_view prefix : kVirtualPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  const std::string dir = roots.sys + "/class/net/" + name;
  const std::optional<std::string> path = ResolvePath(dir);
  if (path && path->find("/virtual/") != std::string::npos) return true;
  // Catches what the names miss: a bridge called br0 does not match "br-" but has no device behind
  // it.
  return !Exists(dir + "/device") || Exists(dir + "/bridge") || Exists(dir + "/bonding") ||
         Exists(dir + "/tun_flags");
}

}  // namespace

// Exactly the kernel's form: sscanf's "%2x" would also take signs, spaces,
// "0x" and single digits, and stop at a NUL, so "-1:..." read as ff.
std::optional<HardwareAddress> ParseHardwareAddress(const std::string& text) {
  constexpr std::size_t kLength = 17;  // six pairs, five colons
  // The fixed length keeps every index below in range; the last digit read is text[16], and no
  // colon is looked for after the sixth pair.
  if (text.size() != kLength) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  HardwareAddress address{};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const int high = digit(text[3 * i]);
    const int low = digit(text[3 * i + 1]);
    if (high < 0 || low < 0 || (i + 1 < address.size() && text[3 * i + 2] != ':')) {
      return std::nullopt;
    }
    address[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return address;
}

std::vector<NetworkAdapter> ListPhysicalAdapters(const Roots& roots,
                                                 const PermanentAddressQuery& permanentAddress) {
  std::vector<NetworkAdapter> adapters;
  for (const std::string& name : ListDirectory(roots.sys + "/class/net")) {
    const std::string dir = roots.sys + "/class/net/" + name;
    if (IsVirtual(roots, name) || ReadNumber(dir + "/type").value_or(-1) != kArphrdEther) continue;

    // An empty query is allowed and means no driver answer; calling an empty std::function would
    // throw.
    std::optional<HardwareAddress> address =
        permanentAddress ? permanentAddress(name) : std::nullopt;
    // An all-zero or multicast answer from the driver counts as none, so sysfs still gets its
    // turn. A missing addr_assign_type reads as -1, which is not permanent.
    if (!address || !IsUsable(*address)) {
      address.reset();
      if (ReadNumber(dir + "/addr_assign_type").value_or(-1) == kAddrAssignPermanent) {
        address = ParseHardwareAddress(ReadLine(dir + "/address").value_or(""));
      }
    }
    if (!address || !IsUsable(*address)) continue;
    const std::string devicePath = ResolvePath(dir + "/device").value_or("");
    adapters.push_back({name, devicePath, *address, IsExternalDevicePath(roots, devicePath)});
  }
  // Built-in adapters first, so plugging in a dock or a USB adapter never
  // takes the first place (and A) from them.
  std::sort(adapters.begin(), adapters.end(), [](const NetworkAdapter& a, const NetworkAdapter& b) {
    // false sorts before true, which puts built-in adapters first. Paths and names compare as
    // plain text, so eth10 comes before eth2; the name settles the order of ports that share one
    // device.
    return std::tie(a.external, a.devicePath, a.name) < std::tie(b.external, b.devicePath, b.name);
  });
  return adapters;
}

std::optional<HardwareAddress> SystemPermanentAddress(const std::string& interfaceName) {
  // Leaves room for the closing NUL, which the zeroed ifreq supplies after the copy.
  if (interfaceName.size() >= IFNAMSIZ) return std::nullopt;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  // struct ethtool_perm_addr with room for the address after its head.
  struct {
    std::uint32_t cmd;
    // Goes in as the room in data and comes back as the address length, so a 20-byte InfiniBand
    // address is turned away below.
    std::uint32_t size;
    std::uint8_t data[32];
  } request{ETHTOOL_GPERMADDR, 32, {}};
  ifreq ifr{};
  std::memcpy(ifr.ifr_name, interfaceName.c_str(), interfaceName.size());
  ifr.ifr_data = reinterpret_cast<char*>(&request);
  const int rc = ioctl(fd, SIOCETHTOOL, &ifr);
  close(fd);
  if (rc != 0 || request.size != 6) return std::nullopt;
  HardwareAddress address;
  std::memcpy(address.data(), request.data, 6);
  return address;
}

}  // namespace mc
