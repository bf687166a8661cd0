/*
 * Exercises the hardware address and the interface list of TCnIp against fake modules, UUID
 * functions and sockets. The address comes from the node bytes of two UUIDs and is given only when
 * both calls succeed and the nodes agree. The interface list arrives as raw bytes from a socket
 * request and becomes the IP groups. Beside the results, the tests check the fakes' records, so
 * that libraries, sockets and the socket start-up are seen to be released on failing paths too.
 */
#include "machineid/CnIP.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machineid/interface_info.h"
#include "tests/support/fake_platform.h"
#include "tests/support/interface_list.h"

namespace mc {
namespace {

using test_support::FakeModules;
using test_support::FakeSockets;
using test_support::FakeUuids;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<std::uint8_t> kNode = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

struct CnIpTest : ::testing::Test {
  FakeModules modules;
  FakeUuids uuids;
  FakeSockets sockets;
  std::uint32_t family = kPlatformWin32NT;

  // The unit is made first because TCnIp is given it, so it is destroyed last. Both are gone on
  // return, which lets a caller check that no library is still loaded.
  std::string MacAddressOf(bool dashed) {
    const CnIpUnit unit(modules);
    const TCnIp ip(nullptr, {modules, uuids, sockets, unit, family});
    return dashed ? ip.MacAddress() : ip.Mac_Address();
  }
};

TEST_F(CnIpTest, TwoAgreeingNodesGiveTheAddressInUpperCaseHex) {
  uuids.answers = {{0, FakeUuids::WithNode(kNode, 1)}, {0, FakeUuids::WithNode(kNode, 2)}};
  EXPECT_EQ(MacAddressOf(false), "0A1B2C3D4E5F");
  EXPECT_THAT(uuids.generators, ElementsAre(FakeModules::EntryFor("UuidCreateSequential"),
                                            FakeModules::EntryFor("UuidCreateSequential")));
  EXPECT_THAT(modules.loaded, IsEmpty());  // rpcrt4 freed, and WS2_32 at unit end

  uuids.generators.clear();
  // Bytes below 0x10 check that a leading zero is kept: 0x05 becomes 05 and 0x00 becomes 00.
  uuids.answers = {{0, FakeUuids::WithNode({0x05, 0xAB, 0x00, 0xFF, 0xC0, 0x0D})},
                   {0, FakeUuids::WithNode({0x05, 0xAB, 0x00, 0xFF, 0xC0, 0x0D})}};
  EXPECT_EQ(MacAddressOf(true), "05-AB-00-FF-C0-0D");
}

TEST_F(CnIpTest, AnyFailureOnTheWayGivesEmptyTextAndFreesTheLibrary) {
  struct Case {
    const char* what;
    // As many answers as calls expected: a failure of the first call leaves one, and a missing
    // library or function none.
    std::vector<FakeUuids::Answer> answers;
    std::set<std::string> entryPoints = {"UuidCreateSequential", "UuidCreate", "WSAIoctl"};
    std::set<std::string> libraries = {"rpcrt4.dll", "WS2_32.DLL"};
  } cases[] = {
      {"nodes differ in the last byte",
       {{0, FakeUuids::WithNode(kNode)},
        {0, FakeUuids::WithNode({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60})}}},
      {"first status non-zero", {{1824, FakeUuids::WithNode(kNode)}}},
      {"second status non-zero",
       {{0, FakeUuids::WithNode(kNode)}, {1824, FakeUuids::WithNode(kNode)}}},
      {"no UuidCreateSequential on NT, though UuidCreate is there", {}, {"UuidCreate", "WSAIoctl"}},
      {"no rpcrt4.dll", {}, {"UuidCreateSequential", "UuidCreate", "WSAIoctl"}, {"WS2_32.DLL"}},
  };
  for (const Case& c : cases) {
    // Hides the fixture's member, so that each case starts with nothing loaded.
    FakeModules modules;
    // Where only UuidCreate is left on NT, it must not stand in for the other: no call is
    // expected.
    modules.entryPoints = c.entryPoints;
    modules.libraries = c.libraries;
    FakeUuids uuids;
    uuids.answers = c.answers;
    {
      // Ends with this block, because the unit holds WS2_32 until it is destroyed and the check on
      // loaded libraries comes after.
      const CnIpUnit unit(modules);
      const TCnIp ip(nullptr, {modules, uuids, sockets, unit, kPlatformWin32NT});
      EXPECT_EQ(ip.Mac_Address(), "") << c.what;
      EXPECT_EQ(uuids.generators.size(), c.answers.size()) << c.what;  // no call after a failure
    }
    EXPECT_THAT(modules.loaded, IsEmpty()) << c.what;
  }
}

TEST_F(CnIpTest, OtherFamiliesUseUuidCreate) {
  family = kPlatformWin32Windows;
  uuids.answers = {{0, FakeUuids::WithNode(kNode)}, {0, FakeUuids::WithNode(kNode)}};
  EXPECT_EQ(MacAddressOf(false), "0A1B2C3D4E5F");
  EXPECT_THAT(uuids.generators, ElementsAre(FakeModules::EntryFor("UuidCreate"),
                                            FakeModules::EntryFor("UuidCreate")));
}

// Lays the entries end to end, each kInterfaceInfoSize bytes long, in the form the fake socket
// hands out; no entries give an empty buffer.
std::vector<std::uint8_t> InterfaceList(const std::vector<InterfaceInfoEntry>& entries) {
  std::vector<std::uint8_t> bytes(entries.size() * kInterfaceInfoSize);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    test_support::WriteInterfaceInfo(entries[i], bytes.data() + i * kInterfaceInfoSize);
  }
  return bytes;
}

TEST_F(CnIpTest, EnumeratesTheInterfaceListIntoIPGroups) {
  sockets.list = InterfaceList({
      {kIffUp | kIffBroadcast, 0xC0A80105, 0xC0A801FF, 0xFFFFFF00},  // 192.168.1.5/24
      {kIffUp | kIffLoopback, 0x7F000001, 0x7FFFFFFF, 0xFF000000},
  });
  const CnIpUnit unit(modules);
  const TCnIp ip(nullptr, {modules, uuids, sockets, unit, family});
  ASSERT_EQ(ip.IPGroups().size(), 2u);
  EXPECT_EQ(ip.IPGroups()[0].IPAddress, 0xC0A80105u);
  EXPECT_TRUE(ip.IPGroups()[0].SupportBroadcast);
  EXPECT_FALSE(ip.IPGroups()[0].Loopback);
  EXPECT_TRUE(ip.IPGroups()[1].Loopback);
  EXPECT_TRUE(ip.IPGroups()[1].UpState);
  // The single-address accessors answer from the first group, here not the loopback one.
  EXPECT_EQ(ip.IPAddress(), "192.168.1.5");
  EXPECT_EQ(ip.SubnetMask(), "255.255.255.0");
  EXPECT_EQ(ip.BroadCastIP(), "192.168.1.255");
  EXPECT_EQ(ip.ComputerName(), "TESTHOST");
  EXPECT_EQ(sockets.ioctlEntries.front(), FakeModules::EntryFor("WSAIoctl"));
  // The object is still alive, so the socket was closed without waiting for its destructor.
  EXPECT_EQ(sockets.closes, 1);
  EXPECT_EQ(sockets.cleanups, 1);
}

TEST_F(CnIpTest, AnAddressTheParserRejectsEndsTheListWithZeroEntries) {
  sockets.list = InterfaceList({
      {kIffUp, 0x0A000001, 0x0AFFFFFF, 0xFF000000},
      {kIffUp, 0x00000001, 0xFFFFFFFF, 0xFF000000},  // first octet 0
      {kIffUp, 0x0A000002, 0x0AFFFFFF, 0xFF000000},
  });
  const CnIpUnit unit(modules);
  const TCnIp ip(nullptr, {modules, uuids, sockets, unit, family});
  // The count follows the size of the list, so all three entries exist; the third stays zero
  // although its own address is valid, since parsing ends at the second.
  ASSERT_EQ(ip.IPGroups().size(), 3u);
  EXPECT_EQ(ip.IPGroups()[0].IPAddress, 0x0A000001u);
  EXPECT_EQ(ip.IPGroups()[1].IPAddress, 0u);
  EXPECT_EQ(ip.IPGroups()[2].IPAddress, 0u);
}

TEST_F(CnIpTest, NoInterfacesOrNoSocketStillConstructsAndCleansUp) {
  struct Case {
    const char* what;
    bool opens;
    // No value makes the request fail; an empty list is a request that succeeds with no
    // interfaces.
    std::optional<std::vector<std::uint8_t>> list;
    bool hasWsaIoctl;
    // 0 only where no socket was opened; start-up and cleanup are still paired in every case.
    int closes;
  } cases[] = {
      {"empty list", true, std::vector<std::uint8_t>{}, true, 1},
      {"request fails", true, std::nullopt, true, 1},
      {"no socket", false, std::vector<std::uint8_t>{}, true, 0},
      {"no WSAIoctl", true, std::vector<std::uint8_t>{}, false, 1},
  };
  for (const Case& c : cases) {
    FakeModules modules;
    if (!c.hasWsaIoctl) modules.entryPoints.erase("WSAIoctl");
    FakeSockets sockets;
    sockets.opens = c.opens;
    sockets.list = c.list;
    const CnIpUnit unit(modules);
    const TCnIp ip(nullptr, {modules, uuids, sockets, unit, family});
    EXPECT_THAT(ip.IPGroups(), IsEmpty()) << c.what;
    EXPECT_EQ(ip.IPAddress(), "0.0.0.0") << c.what;
    EXPECT_EQ(ip.SubnetMask(), "0.0.0.0") << c.what;
    EXPECT_EQ(sockets.startups, 1) << c.what;
    EXPECT_EQ(sockets.closes, c.closes) << c.what;
    EXPECT_EQ(sockets.cleanups, 1) << c.what;
  }
}

TEST(DottedAddress, RoundTripsAndRejectsAFirstOctetOfZero) {
  std::uint32_t address = 0;
  EXPECT_EQ(DottedAddress(0xC0A80105), "192.168.1.5");
  EXPECT_TRUE(ParseDottedAddress("255.255.255.0", address));
  EXPECT_EQ(address, 0xFFFFFF00u);
  // Every octet is in range, yet a leading 0 is refused; this is the refusal that ends the
  // interface list above.
  EXPECT_FALSE(ParseDottedAddress("0.1.2.3", address));
  EXPECT_FALSE(ParseDottedAddress("1.2.3.256", address));
  EXPECT_FALSE(ParseDottedAddress("1.2.3", address));
}

}  // namespace
}  // namespace mc
