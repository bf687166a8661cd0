// A whole machine of fake seams whose sources are set in the terms of the
// machine identifier: drive texts, unit serial, adapter, processor.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machineid/drive_requests.h"
#include "machineid/legacy/legacy_ports.h"
#include "tests/support/fake_platform.h"

namespace mc::test_support {

using Bytes = std::vector<std::uint8_t>;

// A platform whose drive holds `serial` and `model` (as the drive sends
// them: nullopt refuses the request) and answers `unitSerial` for page
// 0x80, whose adapter is 0A1B2C3D4E5F and whose processor 0 gives P.
struct FakeMachine {
  FakeVersion version;
  FakeDevice device;
  FakeModules modules;
  FakeUuids uuids;
  FakeSockets sockets;
  FakeProcessors processors;
  FloatingBusPorts ports;
  PlatformSeams seams{version, device, modules, uuids, sockets, processors};

  void SetDrive(std::optional<std::string> serial, std::optional<std::string> model) {
    if (!serial) return;
    Bytes reply(528, 0);
    auto put = [&](const std::string& text, std::size_t offset) {
      for (std::size_t i = 0; i < text.size(); ++i) reply[16 + offset + (i ^ 1)] = text[i];
    };
    put(*serial, offsetof(AtaIdentifyDevice, serialNumber));
    put(*model, offsetof(AtaIdentifyDevice, modelNumber));
    device.replies[kSmartRcvDriveData] = reply;
  }
  void SetUnitSerial(const std::string& serial) {
    Bytes block(268, 0);
    block[76 + 1] = 0x80;
    block[76 + 3] = static_cast<std::uint8_t>(serial.size());
    std::copy(serial.begin(), serial.end(), block.begin() + 80);
    device.replies[kIoctlScsiPassThrough] = block;
  }
  void SetAdapter(bool present) {
    const auto node = FakeUuids::WithNode({0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    const std::int32_t status = present ? kRpcSOk : kRpcSUuidLocalOnly;
    uuids.answers = {{status, node}, {status, node}};
    uuids.cycle = true;  // the same adapter for every reading
  }
  void SetProcessor(bool present) {
    if (!present) processors.withoutCpuId = {0, 1};
  }
};

}  // namespace mc::test_support
