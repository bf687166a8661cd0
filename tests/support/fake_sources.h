// Machine identifier sources with fixed answers that record every query,
// so a test can tell which sources were asked, how often and in what order.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "machineid/sources.h"

namespace mc::testing {

class FakeSources final : public MachineIdSources {
 public:
  std::string serial, model, unitSerial, adapter, processor;
  std::vector<std::string> calls;  // "drive0", "unit0", "adapter", "processor"

  DriveIdentity ReadDriveIdentity(int driveIndex) override {
    calls.push_back("drive" + std::to_string(driveIndex));
    return {serial, model};
  }
  std::string ReadScsiUnitSerial(int driveIndex) override {
    calls.push_back("unit" + std::to_string(driveIndex));
    return unitSerial;
  }
  std::string ReadAdapterAddress() override {
    calls.push_back("adapter");
    return adapter;
  }
  std::string ReadFirstProcessorId() override {
    calls.push_back("processor");
    return processor;
  }
  // Reported once, after the first drive query.
  std::string rightsShortfall;
  std::string TakeRightsShortfall() override {
    const bool asked = std::find(calls.begin(), calls.end(), "drive0") != calls.end();
    return asked ? std::exchange(rightsShortfall, std::string()) : std::string();
  }
};

inline constexpr const char* kAdapter = "0A1B2C3D4E5F";
inline constexpr const char* kProcessor = "000306A9021008007FBAE3FFBFEBFBFF";

}  // namespace mc::testing
