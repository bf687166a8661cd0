/*
 * Asks a physical drive for its identify data or its unit serial page, each through one device
 * control call on a freshly opened handle. Both queries zero their buffers, fill in a fixed
 * request, send it and hand the raw reply to a parser. A drive that will not open or a call that
 * fails gives an empty result.
 */
#include "machineid/drive_queries.h"

#include <cstring>
#include <utility>

#include "machineid/ata_identify.h"
#include "machineid/drive_requests.h"

namespace mc {

namespace {

// Opens a drive as both queries do, and closes it on every path.
class OpenDrive {
 public:
  OpenDrive(DeviceSeam& device, std::uint16_t driveIndex)
      : device_(device),
        handle_(device.Open(PhysicalDrivePath(driveIndex), kGenericRead | kGenericWrite,
                            kFileShareRead | kFileShareWrite)) {}
  ~OpenDrive() {
    if (IsOpen()) device_.Close(handle_);
  }
  OpenDrive(const OpenDrive&) = delete;
  OpenDrive& operator=(const OpenDrive&) = delete;

  bool IsOpen() const { return handle_ != DeviceSeam::kInvalidHandle; }
  DeviceSeam::Handle handle() const { return handle_; }
  // Closes now, before the reply is read.
  void Close() {
    // The exchange marks the handle invalid, so the destructor does not close it a second time.
    if (IsOpen()) device_.Close(std::exchange(handle_, DeviceSeam::kInvalidHandle));
  }

 private:
  DeviceSeam& device_;
  DeviceSeam::Handle handle_;
};

}  // namespace

std::string PhysicalDrivePath(std::uint16_t driveIndex) {
  return driveIndex == 0 ? "\\\\.\\PhysicalDrive0" : "\\\\.\\PhysicalDrive1";
}

bool DriveIsThere(DeviceSeam& device, std::uint16_t driveIndex) {
  const OpenDrive drive(device, driveIndex);
  // The failure reason is consulted only when the open failed, since it says nothing about a
  // successful one.
  return drive.IsOpen() || device.LastFailure() != DeviceFailure::kNoDevice;
}

DriveIdentity ReadDriveIdentity(DeviceSeam& device, std::uint16_t driveIndex) {
  OpenDrive drive(device, driveIndex);
  if (!drive.IsOpen()) return {};

  SendCmdInParams request;
  SendCmdOutParams reply;
  // Zeroing covers the reserved fields and the registers not set below.
  std::memset(&request, 0, sizeof request);
  std::memset(&reply, 0, sizeof reply);
  request.cBufferSize = kIdentifySize;
  request.irDriveRegs.bSectorCountReg = 1;
  request.irDriveRegs.bSectorNumberReg = 1;
  request.irDriveRegs.bDriveHeadReg = kAtaMasterDriveHead;
  request.irDriveRegs.bCommandReg = kAtaIdentifyDevice;
  request.bDriveNumber = 0;  // for either drive index

  std::uint32_t returned = 0;
  // The request is sent as 32 bytes, stopping before its one-byte buffer; the reply has room for a
  // 16-byte header and the 512-byte identify block.
  const bool ok = device.IoControl(drive.handle(), kSmartRcvDriveData, &request, kSmartRequestSize,
                                   &reply, sizeof reply, returned);
  drive.Close();
  // The driver's error bytes and the count returned are not looked at: an
  // all-zero reply gives two empty texts.
  if (!ok) return {};
  return ParseIdentifyData(reply.bBuffer);
}

// Keeps only the serial, so a failed query and an empty serial look the same to the caller.
std::string ReadScsiUnitSerial(DeviceSeam& device, std::uint16_t driveIndex) {
  return ReadUnitSerialReply(device, driveIndex).serial;
}

UnitSerialReply ReadUnitSerialReply(DeviceSeam& device, std::uint16_t driveIndex) {
  OpenDrive drive(device, driveIndex);
  if (!drive.IsOpen()) return {};

  // One block serves as request and reply: header at 0 to 43, sense data from 44, page data from
  // 76.
  alignas(8) std::uint8_t block[kScsiBlockSize] = {};
  ScsiPassThrough header;
  std::memset(&header, 0, sizeof header);
  header.Length = sizeof(ScsiPassThrough);
  header.CdbLength = 6;
  header.SenseInfoLength = kScsiSenseLength;
  header.DataIn = kScsiIoctlDataIn;
  header.DataTransferLength = kScsiDataLength;
  header.TimeOutValue = kScsiTimeoutSeconds;
  header.DataBufferOffset = kScsiDataOffset;
  header.SenseInfoOffset = kScsiSenseOffset;
  std::memcpy(header.Cdb, kUnitSerialInquiryCdb.data(), kUnitSerialInquiryCdb.size());
  // The header is copied in only once complete; a field set after this would not reach the device.
  std::memcpy(block, &header, sizeof header);

  std::uint32_t returned = 0;
  // Only the 44 header bytes go in, while up to 268 come back: the 76 before the data area and 192
  // of data.
  const bool ok = device.IoControl(drive.handle(), kIoctlScsiPassThrough, block, kScsiInputSize,
                                   block, kScsiOutputSize, returned);
  // The status, the sense data and the count returned are not looked at.
  if (!ok) return {};
  // The block was zeroed, so page bytes the device did not write reach the parser as zeros.
  return ReadUnitSerialPage(block + kScsiDataOffset, kScsiDataLength);
}

}  // namespace mc
