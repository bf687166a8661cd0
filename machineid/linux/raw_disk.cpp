/*
 * Sends one identification request to a disk's device node and returns the bytes or an errno
 * value. Each request opens its own DeviceNode, which closes the descriptor on every return path,
 * so no state passes from one request to the next.
 */
#include "machineid/linux/raw_disk.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstring>

#include "machineid/ata_identify.h"
#include "machineid/unit_serial_page.h"

namespace mc {

namespace {

// A device node opened read-only for one request.
class DeviceNode {
 public:
  // O_NONBLOCK keeps the open from waiting on the device. errno is saved at once, before another
  // call can change it; this relies on fd_ being declared before error_.
  explicit DeviceNode(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) {}
  ~DeviceNode() {
    if (fd_ >= 0) close(fd_);
  }
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;
  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_;
  int error_;
};

class IoctlRawDiskAccess final : public RawDiskAccess {
 public:
  RawDiskAnswer AtaIdentify(const std::string& deviceNode) override {
    DeviceNode node(deviceNode);
    if (node.fd() < 0) return {false, node.error(), {}};
    std::vector<std::uint8_t> identify(kIdentifySize);
    // errno is copied into the answer before the node's destructor runs close, which could change
    // it.
    if (ioctl(node.fd(), HDIO_GET_IDENTITY, identify.data()) != 0) return {false, errno, {}};
    return {true, 0, identify};
  }

  RawDiskAnswer InquiryUnitSerialPage(const std::string& deviceNode) override {
    DeviceNode node(deviceNode);
    if (node.fd() < 0) return {false, node.error(), {}};
    // A local copy, because cmdp takes a pointer to non-const bytes.
    std::array<std::uint8_t, kUnitSerialInquiryCdb.size()> cdb = kUnitSerialInquiryCdb;
    std::vector<std::uint8_t> page(kUnitSerialAllocationLength);
    std::uint8_t sense[32] = {};
    sg_io_hdr_t request;
    std::memset(&request, 0, sizeof request);
    request.interface_id = 'S';
    request.dxfer_direction = SG_DXFER_FROM_DEV;
    request.cmd_len = static_cast<unsigned char>(cdb.size());
    request.cmdp = cdb.data();
    request.dxfer_len = static_cast<unsigned>(page.size());
    request.dxferp = page.data();
    request.mx_sb_len = sizeof sense;
    request.sbp = sense;
    request.timeout = kUnitSerialTimeoutSeconds * 1000;  // ms
    if (ioctl(node.fd(), SG_IO, &request) != 0) return {false, errno, {}};
    // A successful ioctl only means that the request was carried through. The disk, the host
    // adapter and the driver report their own failures here, and these set no errno, so EIO stands
    // for them.
    if (request.status != 0 || request.host_status != 0 || request.driver_status != 0) {
      return {false, EIO, {}};
    }
    // resid is the number of bytes asked for but not transferred: a value of 10 cuts the last 10
    // bytes, which the disk never filled.
    if (request.resid > 0 && static_cast<std::size_t>(request.resid) <= page.size()) {
      page.resize(page.size() - static_cast<std::size_t>(request.resid));
    }
    return {true, 0, page};
  }
};

}  // namespace

RawDiskAccess& SystemRawDiskAccess() {
  static IoctlRawDiskAccess access;
  return access;
}

}  // namespace mc
