// The requests that reach a Linux disk through its device node, for when
// the kernel keeps no world-readable copy of the answer in sysfs. Opening
// the node needs rights (usually root): a refusal is reported as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mc {

struct RawDiskAnswer {
  bool ok = false;
  int error = 0;  // errno when not ok
  std::vector<std::uint8_t> data;
};

class RawDiskAccess {
 public:
  virtual ~RawDiskAccess() = default;
  // The 512-byte ATA IDENTIFY DEVICE data as HDIO_GET_IDENTITY gives it:
  // the serial, firmware and model fields already in reading order.
  virtual RawDiskAnswer AtaIdentify(const std::string& deviceNode) = 0;
  // The unit serial number page, head included (SG_IO INQUIRY, EVPD 0x80).
  virtual RawDiskAnswer InquiryUnitSerialPage(const std::string& deviceNode) = 0;
};

// Through ioctl on the real device nodes.
RawDiskAccess& SystemRawDiskAccess();

}  // namespace mc
