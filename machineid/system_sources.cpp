// The sources of the running machine. The hardware queries are not wired in
// yet, so every source answers as a failed query does: with the empty text.
// The compositions then fall back to the secondary identifier "_".
#include "machineid/sources.h"

namespace mc {

namespace {

class SystemSources final : public MachineIdSources {
 public:
  DriveIdentity ReadDriveIdentity(int) override { return {}; }
  std::string ReadScsiUnitSerial(int) override { return {}; }
  std::string ReadAdapterAddress() override { return {}; }
  std::string ReadFirstProcessorId() override { return {}; }
};

}  // namespace

MachineIdSources& SystemMachineIdSources() {
  static SystemSources sources;
  return sources;
}

}  // namespace mc
