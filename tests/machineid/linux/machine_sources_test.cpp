// The Linux sources' reasons for an empty source, as --explain shows them,
// and what they tell the dialog, over fixture trees.
#include "machineid/linux/machine_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "machineid/explain.h"
#include "tests/support/fake_platform.h"
#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using test_support::SysfsFixture;

constexpr const char* kAta1 = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";

// Refuses both raw requests with the same error, so a text that a source does return comes from
// the fixture's files.
class DeniedRawDisk final : public RawDiskAccess {
 public:
  int error = EACCES;
  RawDiskAnswer AtaIdentify(const std::string&) override { return {false, error, {}}; }
  RawDiskAnswer InquiryUnitSerialPage(const std::string&) override { return {false, error, {}}; }
};

TEST(LinuxSources, SayWhyEachEmptySourceIsEmptyInTheKernelsTerms) {
  // source indexes reading.sources, and error is what the raw disk refuses with. EACCES leads to a
  // reason about rights only where the node is really asked: the virtio and NVMe cases carry it
  // too and are reported as refused.
  struct Case {
    const char* what;
    std::function<void(SysfsFixture&)> setUp;
    int error;
    std::size_t source;
    std::string reason;  // "ROOT" stands for the fixture's root
  } cases[] = {
      {"no disk", [](SysfsFixture&) {}, EACCES, kSerialSource,
       "no device: no whole disk backed by a device in ROOT/sys/block"},
      {"virtio: no identify data",
       [](SysfsFixture& f) {
         f.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
         f.Write("sys/block/vda/serial", "SERIAL");
       },
       EACCES, kModelSource, "request refused: a virtio disk has no ATA identify data"},
      {"virtio without a serial",
       [](SysfsFixture& f) { f.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1"); },
       EACCES, kUnitSerialSource, "request refused: vda shows no serial"},
      {"ATA without the kernel's copies, as a user",
       [](SysfsFixture& f) {
         f.AddDisk("sda", "8:0", kAta1);
         f.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
       },
       EACCES, kSerialSource,
       "no rights: no rights to ROOT/dev/sda for ATA IDENTIFY (run as root)"},
      {"ATA without the kernel's copies, refused",
       [](SysfsFixture& f) {
         f.AddDisk("sda", "8:0", kAta1);
         f.Write(std::string("sys/devices/") + kAta1 + "/vendor", "ATA     \n");
       },
       EIO, kUnitSerialSource, "request refused: ROOT/dev/sda refused INQUIRY: Input/output error"},
      {"NVMe: no unit serial page",
       [](SysfsFixture& f) {
         f.AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0");
       },
       EACCES, kUnitSerialSource, "request refused: a NVMe disk answers no unit serial page"},
      {"a unit serial page of length 0",
       [](SysfsFixture& f) {
         f.AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
         // An empty serial file counts as a page of length 0, while a virtio disk without the file
         // is refused as showing no serial.
         f.Write("sys/block/vda/serial", "");
       },
       EACCES, kUnitSerialSource, "page length 0"},
      {"no adapter", [](SysfsFixture&) {}, EACCES, kAdapterSource,
       "UUID status 1824 on the first call (RPC_S_UUID_LOCAL_ONLY: no network adapter)"},
  };
  for (const Case& c : cases) {
    SysfsFixture fixture;
    c.setUp(fixture);
    DeniedRawDisk raw;
    raw.error = c.error;
    ::mc::test_support::FakeProcessors processors;
    LinuxMachineIdSources sources(fixture.roots(), std::nullopt, raw, nullptr, processors);
    const MachineIdReading reading = ReadMachineId(sources, false);
    std::string reason = c.reason;
    // The sys path ends in "/sys", four characters; cutting them off leaves the root that the
    // reasons are built on.
    const std::string root = fixture.roots().sys.substr(0, fixture.roots().sys.size() - 4);
    // Only the first ROOT is replaced, so a reason may hold one at most. Reasons without it are
    // compared as written.
    if (const std::size_t at = reason.find("ROOT"); at != std::string::npos)
      reason.replace(at, 4, root);
    EXPECT_EQ(reading.sources[c.source].value, "") << c.what;
    EXPECT_EQ(reading.sources[c.source].whyEmpty, reason) << c.what;
    // The label takes part in the test: a rights shortfall is expected only with EACCES and "user"
    // in the label. A new case about missing rights needs that word, and other cases with EACCES
    // must not contain it.
    EXPECT_EQ(!reading.shortfall.rights.empty(),
              c.error == EACCES && std::string(c.what).find("user") != std::string::npos)
        << c.what;
  }
}

TEST(LinuxSources, TheMachineIsOutOfSightWithoutADiskAndAnAdapter) {
  SysfsFixture empty;
  DeniedRawDisk raw;
  ::mc::test_support::FakeProcessors processors;
  // This tree has neither disk nor interface. Both have to be missing before the machine counts as
  // out of sight, and the text then names both.
  LinuxMachineIdSources unseen(empty.roots(), std::nullopt, raw, nullptr, processors);
  EXPECT_EQ(unseen.MachineOutOfSight(),
            "no physical drive 0 (no whole disk backed by a device in " + empty.roots().sys +
                "/block) and no network adapter backed by a device (the UUID generator gives no "
                "adapter's address)");

  SysfsFixture adapterOnly;
  // One interface backed by a device is enough to bring the machine into sight, though there is
  // still no disk.
  adapterOnly.AddInterface("eth0", "pci0000:00/0000:00:03.0/virtio0", "52:54:00:12:34:56", 0);
  LinuxMachineIdSources seen(adapterOnly.roots(), std::nullopt, raw, nullptr, processors);
  EXPECT_EQ(seen.MachineOutOfSight(), "");
  // The address is given as twelve hexadecimal digits, with the colons left out.
  EXPECT_EQ(seen.ReadAdapterAddress().value, "525400123456");
}

}  // namespace
}  // namespace mc
