// The machine identifier's sources answered by the hardware queries over a
// platform's seams: the drive queries, a TCnIp and a TCnCpuId.
#pragma once

#include <cstdint>

#include "machineid/CnHardWareInfo.h"
#include "machineid/CnIP.h"
#include "machineid/legacy_ports.h"
#include "machineid/platform.h"
#include "machineid/sources.h"

namespace mc {

class PlatformMachineIdSources final : public MachineIdSources {
 public:
  // `platformFamily` as read at start-up; `cnIpUnit` started over the same
  // module seam.
  PlatformMachineIdSources(PlatformSeams& platform, PortSeam& ports, const CnIpUnit& cnIpUnit,
                           std::uint32_t platformFamily);

  DriveIdentity ReadDriveIdentity(int driveIndex) override;
  std::string ReadScsiUnitSerial(int driveIndex) override;
  std::string ReadAdapterAddress() override;
  std::string ReadFirstProcessorId() override;
  SourceShortfall TakeShortfall() override;
  // Drive 0 is not there, and the adapter-address query finds no adapter:
  // each system's backend says so in its own terms (on Linux, the disks and
  // adapters backed by a device that it lists from /sys).
  std::string MachineOutOfSight() override;

 private:
  void NoteRights();

  PlatformSeams& platform_;
  PortSeam& ports_;
  const CnIpUnit& cnIpUnit_;
  std::uint32_t platformFamily_;
  SourceShortfall shortfall_;
};

// Why P could not be read where processor 0 is out of the process's reach.
std::string ProcessorOutOfReachDetail(const TCnCpuId& cpu);

}  // namespace mc
