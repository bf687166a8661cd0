// Machine identifier sources with fixed answers that record every query,
// so a test can tell which sources were asked, how often and in what order.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "machineid/sources.h"

namespace mc::test_support {

class FakeSources final : public MachineIdSources {
 public:
  std::string serial, model, unitSerial, adapter, processor;
  std::vector<std::string> calls;  // "drive0", "unit0", "adapter", "processor"

  DriveReading ReadDriveIdentity(int driveIndex) override {
    calls.push_back("drive" + std::to_string(driveIndex));
    return {Answered(serial, "no serial"), Answered(model, "no model")};
  }
  SourceReading ReadScsiUnitSerial(int driveIndex) override {
    calls.push_back("unit" + std::to_string(driveIndex));
    return Answered(unitSerial, "no unit serial");
  }
  SourceReading ReadAdapterAddress() override {
    calls.push_back("adapter");
    return Answered(adapter, "no adapter");
  }
  SourceReading ReadFirstProcessorId() override {
    calls.push_back("processor");
    return Answered(processor, "no processor");
  }
  // Each reported once, after the first query of its source.
  std::string rightsShortfall, processorShortfall;
  SourceShortfall TakeShortfall() override {
    const auto asked = [&](const char* call) {
      return std::find(calls.begin(), calls.end(), call) != calls.end();
    };
    SourceShortfall shortfall;
    if (asked("drive0")) shortfall.rights = std::exchange(rightsShortfall, std::string());
    if (asked("processor")) {
      shortfall.processor = std::exchange(processorShortfall, std::string());
    }
    return shortfall;
  }
  // Empty: the machine's disks and adapters are in sight.
  std::string machineOutOfSight;
  std::string MachineOutOfSight() override { return machineOutOfSight; }
};

inline constexpr const char* kAdapter = "0A1B2C3D4E5F";
inline constexpr const char* kProcessor = "000306A9021008007FBAE3FFBFEBFBFF";

// A machine whose primary identifier comes from the drive, and the two
// identifiers it gives.
inline FakeSources DriveMachine() {
  FakeSources sources;
  sources.serial = "WD-WCC4N1234567";
  sources.model = "WDC WD10EZEX-08WN4A0";
  sources.adapter = kAdapter;
  sources.processor = kProcessor;
  return sources;
}
inline const std::string kDrivePrimary = "C4N1234567WDC W";
inline const std::string kSecondary = "36A92187BAE3BEBB_0A1B2C3D4E5F";

}  // namespace mc::test_support
