// The drive queries on any reply, on both platforms:
//  - Windows: the SMART identify and SCSI unit serial interpreters behind a
//    device seam that answers anything: any bytes, any count returned (more
//    or less than the buffer), success or failure; and the 9x family's port
//    query on any port values;
//  - Linux: S, M and U of the disks read from sysfs pages and device-node
//    replies of any content and length, for an ATA, a SCSI, a virtio and
//    an NVMe disk.
// Both end in the shared steps: the identify block to S and M, the unit
// serial page to U.
// Whatever arrives, the texts stay within their fields (serial 20, model
// 40, legacy serial 10, unit serial 188 bytes), identify data is 512
// bytes, and nothing is read or written outside a buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "machineid/drive_queries.h"
#include "machineid/drive_requests.h"
#include "machineid/legacy/legacy_drive.h"
#include "machineid/linux/disk_sources.h"
#include "tests/support/sysfs_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class AnyReplyDevice final : public mc::DeviceSeam {
 public:
  explicit AnyReplyDevice(FuzzedDataProvider& input) : input_(input) {}
  Handle Open(std::string_view, std::uint32_t, std::uint32_t) override {
    return input_.ConsumeBool() ? 1 : kInvalidHandle;
  }
  bool IoControl(Handle, std::uint32_t, const void*, std::uint32_t, void* out,
                 std::uint32_t outSize, std::uint32_t& bytesReturned) override {
    const Bytes reply =
        input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<std::size_t>(0, outSize));
    if (!reply.empty()) std::memcpy(out, reply.data(), reply.size());
    bytesReturned = input_.ConsumeIntegral<std::uint32_t>();
    return input_.ConsumeBool();
  }
  void Close(Handle) override {}

 private:
  FuzzedDataProvider& input_;
};

class AnyPorts final : public mc::PortSeam {
 public:
  explicit AnyPorts(FuzzedDataProvider& input) : input_(input) {}
  std::uint8_t In8(std::uint16_t) override { return input_.ConsumeIntegral<std::uint8_t>(); }
  std::uint16_t In16(std::uint16_t) override { return input_.ConsumeIntegral<std::uint16_t>(); }
  void Out8(std::uint16_t, std::uint8_t) override {}

 private:
  FuzzedDataProvider& input_;
};

class AnyRawDisk final : public mc::RawDiskAccess {
 public:
  explicit AnyRawDisk(FuzzedDataProvider& input) : input_(input) {}
  mc::RawDiskAnswer AtaIdentify(const std::string&) override { return Answer(); }
  mc::RawDiskAnswer InquiryUnitSerialPage(const std::string&) override { return Answer(); }

 private:
  mc::RawDiskAnswer Answer() {
    if (!input_.ConsumeBool()) return {false, input_.ConsumeIntegralInRange(0, 200), {}};
    return {true, 0, input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange(0, 1024))};
  }
  FuzzedDataProvider& input_;
};

void CheckWindowsQueries(mc::DeviceSeam& device) {
  for (const std::uint16_t index : {0, 1}) {
    const mc::DriveIdentity identity = mc::ReadDriveIdentity(device, index);
    FUZZ_CHECK(identity.serial.size() <= 20);
    FUZZ_CHECK(identity.model.size() <= 40);
    const mc::UnitSerialReply reply = mc::ReadUnitSerialReply(device, index);
    FUZZ_CHECK(reply.serial.size() <= mc::kMaxUnitSerialLength);
    FUZZ_CHECK(reply.answered || reply.serial.empty());
  }
}

// A reading holds a value or says why it has none.
void CheckReading(const mc::SourceReading& reading, std::size_t longest) {
  FUZZ_CHECK(reading.value.size() <= longest);
  FUZZ_CHECK(reading.value.empty() != reading.whyEmpty.empty());
  FUZZ_CHECK(reading.failure == mc::SourceFailure::kNone || reading.value.empty());
}

constexpr const char* kAtaPath = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
constexpr const char* kScsiPath = "pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:0";

// One tree for the whole run: each input rewrites the files the disks'
// answers come from.
mc::test_support::SysfsFixture& Tree() {
  static mc::test_support::SysfsFixture* tree = [] {
    auto* fixture = new mc::test_support::SysfsFixture;
    fixture->AddDisk("sda", "8:0", kAtaPath);
    fixture->Write(std::string("sys/devices/") + kAtaPath + "/vendor", "ATA     \n");
    fixture->AddDisk("sdb", "8:16", kScsiPath);
    fixture->Write(std::string("sys/devices/") + kScsiPath + "/vendor", "SEAGATE \n");
    fixture->AddDisk("vda", "254:0", "pci0000:00/0000:00:02.0/virtio1");
    fixture->AddDisk("nvme0n1", "259:0", "pci0000:00/0000:00:03.0/nvme/nvme0");
    return fixture;
  }();
  return *tree;
}

// The file at `path` (under the tree) holds any bytes, or is absent.
void WriteOrRemove(FuzzedDataProvider& input, const std::string& path) {
  mc::test_support::SysfsFixture& tree = Tree();
  const std::filesystem::path file = std::filesystem::path(tree.roots().sys).parent_path() / path;
  if (input.ConsumeBool()) {
    tree.Write(path, input.ConsumeRandomLengthString(700));
  } else {
    std::filesystem::remove(file);
  }
}

void CheckLinuxSeam(FuzzedDataProvider& input) {
  mc::test_support::SysfsFixture& tree = Tree();
  const std::string ata = std::string("sys/devices/") + kAtaPath;
  const std::string scsi = std::string("sys/devices/") + kScsiPath;
  WriteOrRemove(input, ata + "/vpd_pg89");
  WriteOrRemove(input, ata + "/vpd_pg80");
  WriteOrRemove(input, scsi + "/vpd_pg80");
  WriteOrRemove(input, "sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda/serial");
  WriteOrRemove(input, "sys/devices/pci0000:00/0000:00:03.0/nvme/nvme0/serial");
  WriteOrRemove(input, "sys/devices/pci0000:00/0000:00:03.0/nvme/nvme0/model");

  AnyRawDisk raw(input);
  mc::LinuxDisks disks(tree.roots(), std::nullopt, raw);
  for (const mc::PhysicalDisk& disk : mc::ListPhysicalDisks(tree.roots(), std::nullopt)) {
    mc::SourceReading whyNot;
    if (disks.KindOf(disk) == std::string_view("ATA") && !disks.AtaIdentify(disk, whyNot)) {
      FUZZ_CHECK(!whyNot.whyEmpty.empty());
    }
    const mc::DriveReading identity = disks.ReadIdentity(disk);
    CheckReading(identity.serial, 20);
    CheckReading(identity.model, 40);
    CheckReading(disks.ReadUnitSerial(disk), mc::kMaxUnitSerialLength);
  }
  for (const int index : {0, 1}) {
    CheckReading(disks.ReadIdentity(index).serial, 20);
    CheckReading(disks.ReadUnitSerial(index), mc::kMaxUnitSerialLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    CheckLinuxSeam(input);
    return 0;
  }
  AnyReplyDevice device(input);
  AnyPorts ports(input);
  if (input.ConsumeBool()) {
    CheckWindowsQueries(device);
  } else {
    FUZZ_CHECK(mc::ReadLegacyDriveIdentity(ports).serial.size() <= 10);
  }
  return 0;
}
