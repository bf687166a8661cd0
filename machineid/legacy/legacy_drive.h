// The 9x family's drive query and the sources of a 9x system. No shipped
// build reaches them (see README.md here).
#pragma once

#include <string>

#include "machineid/legacy/legacy_ports.h"
#include "machineid/windows_sources.h"

namespace mc {

// The 9x family's serial: the first 10 characters, from the master device
// on the first ATA channel, whatever the drive index.
std::string ReadLegacyDriveSerial(PortSeam& ports);

// The serial from the ports and no model.
DriveIdentity ReadLegacyDriveIdentity(PortSeam& ports);

// The sources on the 9x family: S from the ports, no M and no U; A and P
// as on the NT family.
class Windows9xMachineIdSources final : public WindowsMachineIdSources {
 public:
  Windows9xMachineIdSources(PlatformSeams& platform, PortSeam& ports, const CnIpUnit& cnIpUnit);

  DriveReading ReadDriveIdentity(int driveIndex) override;
  SourceReading ReadScsiUnitSerial(int driveIndex) override;
  // The ports always answer.
  std::string MachineOutOfSight() override { return {}; }

 private:
  PortSeam& ports_;
};

}  // namespace mc
