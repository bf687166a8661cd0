#include "machineid/linux/network_adapters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <array>
#include <filesystem>
#include <map>

#include "machineid/linux/machine_sources.h"
#include "tests/support/fake_platform.h"
#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using test_support::SysfsFixture;
using ::testing::ElementsAre;

// The permanent addresses drivers would report, by interface.
PermanentAddressQuery Permanent(std::map<std::string, std::string> addresses) {
  return [addresses](const std::string& name) -> std::optional<HardwareAddress> {
    const auto it = addresses.find(name);
    if (it == addresses.end()) return std::nullopt;
    return ParseHardwareAddress(it->second);
  };
}

std::vector<std::string> Names(const std::vector<NetworkAdapter>& adapters) {
  std::vector<std::string> names;
  for (const NetworkAdapter& adapter : adapters) names.push_back(adapter.name);
  return names;
}

// Asks no disk anything.
class NoRawDisk final : public RawDiskAccess {
 public:
  RawDiskAnswer AtaIdentify(const std::string&) override { return {false, ENOTTY, {}}; }
  RawDiskAnswer InquiryUnitSerialPage(const std::string&) override { return {false, ENOTTY, {}}; }
};

// A, as the machine's sources read it over fixture trees.
SourceReading AdapterOn(SysfsFixture& fixture, const PermanentAddressQuery& permanent) {
  NoRawDisk raw;
  test_support::FakeProcessors processors;
  LinuxMachineIdSources sources(fixture.roots(), std::nullopt, raw, permanent, processors);
  return sources.ReadAdapterAddress();
}

std::string MacAddressOn(SysfsFixture& fixture, const PermanentAddressQuery& permanent) {
  return AdapterOn(fixture, permanent).value;
}

// A workstation with docker, a VPN and a Wi-Fi card that randomises its
// address; the wired card sits later on the bus than the Wi-Fi card.
void AddWorkstation(SysfsFixture& fixture) {
  fixture.AddInterface("lo", "", "00:00:00:00:00:00", 0, 772);
  fixture.AddInterface("enp3s0", "pci0000:00/0000:00:1c.4/0000:03:00.0", "3c:7c:3f:12:34:56", 0);
  fixture.AddInterface("wlp2s0", "pci0000:00/0000:00:1c.0/0000:02:00.0", "f2:11:22:33:44:55", 3);
  fixture.AddInterface("docker0", "", "02:42:ac:11:00:01", 3);
  fixture.Write("sys/class/net/docker0/bridge/bridge_id", "8000.0242ac110001\n");
  fixture.AddInterface("veth1a2b3c", "", "9a:1b:2c:3d:4e:5f", 1);
  fixture.AddInterface("tun0", "", "00:00:00:00:00:00", 0, 65534);
  fixture.AddInterface("wg0", "", "00:00:00:00:00:00", 0, 65534);
  fixture.AddInterface("ifb0", "", "0a:2d:55:b7:31:44", 1);
  fixture.AddInterface("enx00e04c680001", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0",
                       "00:e0:4c:68:00:01", 0);
}

TEST(NetworkAdapters, OnlyPhysicalAdaptersWithPermanentAddressesCountInBusOrder) {
  SysfsFixture fixture;
  AddWorkstation(fixture);
  // The Wi-Fi driver reports its permanent address; the address in use is random.
  const auto adapters =
      ListPhysicalAdapters(fixture.roots(), Permanent({{"wlp2s0", "a4:c3:f0:aa:bb:cc"}}));
  EXPECT_THAT(Names(adapters), ElementsAre("wlp2s0", "enp3s0", "enx00e04c680001"));
  EXPECT_EQ(adapters[0].address, (HardwareAddress{0xa4, 0xc3, 0xf0, 0xaa, 0xbb, 0xcc}));
  EXPECT_EQ(adapters[1].address, (HardwareAddress{0x3c, 0x7c, 0x3f, 0x12, 0x34, 0x56}));
}

TEST(NetworkAdapters, ARandomisedAddressWithoutAPermanentOneNeverCounts) {
  SysfsFixture fixture;
  AddWorkstation(fixture);
  EXPECT_THAT(Names(ListPhysicalAdapters(fixture.roots(), Permanent({}))),
              ElementsAre("enp3s0", "enx00e04c680001"));
}

TEST(NetworkAdapters, VirtualInterfacesComingAndGoingChangeNothing) {
  SysfsFixture before, after;
  AddWorkstation(before);
  AddWorkstation(after);
  after.AddInterface("docker1", "", "02:42:ac:12:00:01", 3);
  after.AddInterface("br-5f2a", "", "02:42:00:00:00:02", 3);
  after.Write("sys/class/net/br-5f2a/bridge/bridge_id", "x\n");
  after.AddInterface("tap0", "", "fe:00:00:00:00:01", 3);
  after.Write("sys/class/net/tap0/tun_flags", "0x1002\n");
  const auto permanent = Permanent({{"wlp2s0", "a4:c3:f0:aa:bb:cc"}});
  EXPECT_EQ(Names(ListPhysicalAdapters(before.roots(), permanent)),
            Names(ListPhysicalAdapters(after.roots(), permanent)));
}

// A laptop's built-in adapters: the onboard Intel Ethernet with its
// permanent address, and a Wi-Fi card that randomises the address in use.
void AddLaptop(SysfsFixture& fixture) {
  fixture.AddInterface("enp0s31f6", "pci0000:00/0000:00:1f.6", "8c:16:45:01:02:03", 0);
  fixture.Write("sys/devices/pci0000:00/0000:00:1f.6/removable", "fixed\n");
  fixture.AddInterface("wlp0s20f3", "pci0000:00/0000:00:14.3", "d6:0a:11:22:33:44", 3);
  fixture.Write("sys/devices/pci0000:00/0000:00:14.3/removable", "fixed\n");
}

constexpr const char* kDockBridge = "sys/devices/pci0000:00/0000:00:07.0/0000:20:00.0";

// A Thunderbolt dock on the laptop: its PCIe Ethernet behind the tunnel, which
// sits earlier on the buses than the onboard adapter; a Thunderbolt network
// link to another computer; a USB Ethernet adapter on the Thunderbolt
// controller's USB ports. The kernel marks everything below the
// external-facing root port removable, not the port itself.
void Dock(SysfsFixture& fixture) {
  fixture.AddInterface("enp44s0", "pci0000:00/0000:00:07.0/0000:20:00.0/0000:21:01.0/0000:2c:00.0",
                       "00:50:b6:aa:bb:cc", 0);
  fixture.Write("sys/devices/pci0000:00/0000:00:07.0/removable", "fixed\n");
  fixture.Write(std::string(kDockBridge) + "/removable", "removable\n");
  fixture.Write(std::string(kDockBridge) + "/0000:21:01.0/removable", "removable\n");
  fixture.Write(std::string(kDockBridge) + "/0000:21:01.0/0000:2c:00.0/removable", "removable\n");

  fixture.AddInterface("thunderbolt0", "pci0000:00/0000:00:0d.2/domain0/0-0/0-1/0-1.0",
                       "02:5e:11:22:33:44", 0);
  fixture.Write("sys/devices/pci0000:00/0000:00:0d.2/removable", "fixed\n");

  fixture.AddInterface("enx00e04c680002", "pci0000:00/0000:00:0d.0/usb3/3-1/3-1:1.0",
                       "00:e0:4c:68:00:02", 0);
  fixture.Write("sys/devices/pci0000:00/0000:00:0d.0/removable", "fixed\n");
  fixture.Write("sys/devices/pci0000:00/0000:00:0d.0/usb3/3-1/removable", "removable\n");
}

TEST(NetworkAdapters, DockingKeepsTheOnboardAdapterFirst) {
  SysfsFixture undocked, docked;
  AddLaptop(undocked);
  AddLaptop(docked);
  Dock(docked);
  EXPECT_EQ(MacAddressOn(undocked, Permanent({})), "8C1645010203");
  EXPECT_EQ(MacAddressOn(docked, Permanent({})), "8C1645010203");
}

TEST(NetworkAdapters, ExternalAdaptersFollowBuiltInOnesEachGroupInBusOrder) {
  SysfsFixture docked;
  AddLaptop(docked);
  Dock(docked);
  // With its permanent address reported, the Wi-Fi card, earlier on the bus,
  // leads the built-in group; the USB adapter sits between the two other
  // external ones on the bus.
  const auto permanent = Permanent({{"wlp0s20f3", "a4:c3:f0:aa:bb:cc"}});
  EXPECT_THAT(Names(ListPhysicalAdapters(docked.roots(), permanent)),
              ElementsAre("wlp0s20f3", "enp0s31f6", "enp44s0", "enx00e04c680002", "thunderbolt0"));
}

TEST(ExternalDevicePath, UsbRemovableBridgesAndThunderboltDomainsAreExternal) {
  SysfsFixture fixture;
  AddLaptop(fixture);
  Dock(fixture);
  fixture.Write("sys/devices/pci0000:00/0000:00:1c.0/removable", "unknown\n");
  fixture.Write("sys/devices/pci0000:00/0000:00:1d.0/removable", "removable\n");
  fixture.Write("sys/devices/pci0000:00/0000:00:1d.0/0000:04:00.0/removable", "fixed\n");
  // Above the devices root nothing describes a device.
  fixture.Write("sys/removable", "removable\n");

  struct Case {
    const char* devicePath;  // under sys/devices
    bool external;
  };
  constexpr std::array<Case, 10> kCases = {{
      {"pci0000:00/0000:00:1f.6", false},
      {"pci0000:00/0000:00:07.0", false},  // the external-facing port itself
      {"pci0000:00/0000:00:07.0/0000:20:00.0", true},
      {"pci0000:00/0000:00:07.0/0000:20:00.0/0000:21:01.0/0000:2c:00.0", true},
      {"pci0000:00/0000:00:1d.0/0000:04:00.0", true},   // only the bridge above says so
      {"pci0000:00/0000:00:1c.0/0000:03:00.0", false},  // "unknown" above, nothing here
      {"pci0000:00/0000:00:0d.2", false},
      {"pci0000:00/0000:00:0d.2/domain0/0-0/0-1/0-1.0", true},
      {"platform/domains", false},
      {"pci0000:00/0000:00:0d.0/usb3/3-1/3-1:1.0", true},
  }};
  for (const Case& c : kCases) {
    const std::string path = fixture.roots().sys + "/devices/" + c.devicePath;
    std::filesystem::create_directories(path);
    EXPECT_EQ(linux_fs::IsExternalDevicePath(fixture.roots(), *linux_fs::ResolvePath(path)),
              c.external)
        << c.devicePath;
  }
}

TEST(NetworkAdapters, ParsesHardwareAddressesInTheKernelsFormOnly) {
  EXPECT_EQ(ParseHardwareAddress("02:fc:00:00:00:01"),
            (HardwareAddress{0x02, 0xfc, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(ParseHardwareAddress("0A:1B:2C:3D:4E:5F"),
            (HardwareAddress{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}));
  using namespace std::string_literals;
  for (const std::string& text :
       {"02:fc:00:00:00"s, "02:fc:00:00:00:01:02"s, "02:fc:00:00:00:01\0"s, "-1:fc:00:00:00:01"s,
        " 2:fc:00:00:00:01"s, "2:fc:00:00:00:01"s, "+2:fc:00:00:00:01"s, "02-fc-00-00-00-01"s,
        "02:fc:00:00:00:0g"s, ""s}) {
    EXPECT_EQ(ParseHardwareAddress(text), std::nullopt) << text;
  }
}

TEST(LinuxSources, TheAdapterAddressIsTheFirstAdaptersPermanentAddress) {
  SysfsFixture fixture;
  AddWorkstation(fixture);
  EXPECT_EQ(MacAddressOn(fixture, Permanent({{"wlp2s0", "a4:c3:f0:aa:bb:cc"}})), "A4C3F0AABBCC");

  SysfsFixture virtualOnly;
  virtualOnly.AddInterface("docker0", "", "02:42:ac:11:00:01", 3);
  EXPECT_EQ(MacAddressOn(virtualOnly, Permanent({})), "");
  const SourceReading none = AdapterOn(virtualOnly, Permanent({}));
  EXPECT_EQ(none.failure, SourceFailure::kNoDevice);
  EXPECT_EQ(none.whyEmpty,
            "UUID status 1824 on the first call (RPC_S_UUID_LOCAL_ONLY: no network adapter)");
}

}  // namespace
}  // namespace mc
