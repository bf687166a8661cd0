// The machine identifier's sources on Windows: unit GDS's drive queries, a
// TCnIp and a TCnCpuId over the Windows seams (machineid/platform.h), each
// reading with the reason it is empty in Windows' terms.
#pragma once

#include <cstdint>

#include "machineid/CnIP.h"
#include "machineid/platform.h"
#include "machineid/sources.h"

namespace mc {

class WindowsMachineIdSources : public MachineIdSources {
 public:
  // `platformFamily` as read at start-up; `cnIpUnit` started over the same
  // module seam. The drive requests are the NT family's: another family's
  // drives are not asked.
  WindowsMachineIdSources(PlatformSeams& platform, const CnIpUnit& cnIpUnit,
                          std::uint32_t platformFamily);

  DriveReading ReadDriveIdentity(int driveIndex) override;
  SourceReading ReadScsiUnitSerial(int driveIndex) override;
  // The node of two UUIDs of the RPC runtime.
  SourceReading ReadAdapterAddress() override;
  SourceReading ReadFirstProcessorId() override;
  SourceShortfall TakeShortfall() override;
  // Drive 0 is not there, and the UUID generator gives no adapter's address.
  std::string MachineOutOfSight() override;

 protected:
  std::uint32_t PlatformFamily() const { return platformFamily_; }
  // Keeps what `reading` could not read although the machine has it.
  void Note(const SourceReading& reading) { shortfall_.Note(reading); }

 private:
  PlatformSeams& platform_;
  const CnIpUnit& cnIpUnit_;
  std::uint32_t platformFamily_;
  SourceShortfall shortfall_;
};

}  // namespace mc
