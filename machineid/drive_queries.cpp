#include "machineid/drive_queries.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
    if (IsOpen()) device_.Close(std::exchange(handle_, DeviceSeam::kInvalidHandle));
  }

 private:
  DeviceSeam& device_;
  DeviceSeam::Handle handle_;
};

std::string TextUpToNul(const std::uint8_t* bytes, std::size_t length) {
  const auto* end = std::find(bytes, bytes + length, std::uint8_t{0});
  return std::string(bytes, end);
}

// ATA status register bits and the first channel's ports.
constexpr std::uint16_t kAtaDataPort = 0x1F0;
constexpr std::uint16_t kAtaDriveHeadPort = 0x1F6;
constexpr std::uint16_t kAtaCommandStatusPort = 0x1F7;
constexpr std::uint8_t kAtaBusy = 0x80;
constexpr std::uint8_t kAtaDataRequest = 0x08;
constexpr std::uint8_t kAtaError = 0x01;
// Status reads before a silent device counts as absent: ATA allows a
// device 31 s to come ready, and a status read takes about a microsecond
// on an ISA-speed port, so this stays in that order.
constexpr long kAtaStatusPolls = 10'000'000;

// Waits, boundedly, until the device is not busy; false on timeout.
bool WaitNotBusy(PortSeam& ports, std::uint8_t& status) {
  for (long i = 0; i < kAtaStatusPolls; ++i) {
    status = ports.In8(kAtaCommandStatusPort);
    if ((status & kAtaBusy) == 0) return true;
  }
  return false;
}

constexpr std::size_t kLegacySerialLength = 10;

}  // namespace

std::string PhysicalDrivePath(std::uint16_t driveIndex) {
  return driveIndex == 0 ? "\\\\.\\PhysicalDrive0" : "\\\\.\\PhysicalDrive1";
}

bool DriveIsThere(DeviceSeam& device, std::uint16_t driveIndex) {
  const OpenDrive drive(device, driveIndex);
  return drive.IsOpen() || device.LastFailure() != DeviceFailure::kNoDevice;
}

void SwapBytePairs(std::uint8_t* buffer, std::size_t length) {
  for (std::size_t i = 0; i < length / 2; ++i) std::swap(buffer[2 * i], buffer[2 * i + 1]);
}

DriveIdentity ParseIdentifyData(const std::uint8_t* identify) {
  std::uint8_t serial[kIdentifySerialLength];
  std::uint8_t model[kIdentifyModelLength];
  std::memcpy(serial, identify + kIdentifySerialOffset, sizeof serial);
  std::memcpy(model, identify + kIdentifyModelOffset, sizeof model);
  SwapBytePairs(serial, sizeof serial);
  SwapBytePairs(model, sizeof model);
  return {TextUpToNul(serial, sizeof serial), TextUpToNul(model, sizeof model)};
}

DriveIdentity ReadDriveIdentity(const DriveQuerySeams& seams, std::uint16_t driveIndex) {
  if (seams.platformFamily == kPlatformWin32Windows) {
    return {ReadLegacyDriveSerial(seams.ports), ""};
  }
  if (seams.platformFamily != kPlatformWin32NT) return {};

  OpenDrive drive(seams.device, driveIndex);
  if (!drive.IsOpen()) return {};

  SendCmdInParams request;
  SendCmdOutParams reply;
  std::memset(&request, 0, sizeof request);
  std::memset(&reply, 0, sizeof reply);
  request.cBufferSize = kIdentifySize;
  request.irDriveRegs.bSectorCountReg = 1;
  request.irDriveRegs.bSectorNumberReg = 1;
  request.irDriveRegs.bDriveHeadReg = kAtaMasterDriveHead;
  request.irDriveRegs.bCommandReg = kAtaIdentifyDevice;
  request.bDriveNumber = 0;  // for either drive index

  std::uint32_t returned = 0;
  const bool ok = seams.device.IoControl(drive.handle(), kSmartRcvDriveData, &request,
                                         kSmartRequestSize, &reply, sizeof reply, returned);
  drive.Close();
  // The driver's error bytes and the count returned are not looked at: an
  // all-zero reply gives two empty texts.
  if (!ok) return {};
  return ParseIdentifyData(reply.bBuffer);
}

std::string ReadLegacyDriveSerial(PortSeam& ports) {
  std::uint8_t status = 0;
  ports.Out8(kAtaDriveHeadPort, kAtaMasterDriveHead);
  if (!WaitNotBusy(ports, status)) return {};
  ports.Out8(kAtaCommandStatusPort, kAtaIdentifyDevice);
  if (!WaitNotBusy(ports, status)) return {};
  if ((status & kAtaError) != 0 || (status & kAtaDataRequest) == 0) return {};

  std::uint8_t identify[kIdentifySize];
  for (std::size_t word = 0; word < kIdentifySize / 2; ++word) {
    const std::uint16_t value = ports.In16(kAtaDataPort);
    identify[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
    identify[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  SwapBytePairs(identify + kIdentifySerialOffset, kLegacySerialLength);
  return TextUpToNul(identify + kIdentifySerialOffset, kLegacySerialLength);
}

std::string ParseUnitSerialPage(const std::uint8_t* data) {
  if (data[1] != kUnitSerialNumberPage) return {};
  const std::size_t length = std::min<std::size_t>(data[3], kMaxUnitSerialLength);
  return std::string(data + 4, data + 4 + length);
}

std::string ReadScsiUnitSerial(const DriveQuerySeams& seams, std::uint16_t driveIndex) {
  return ReadUnitSerialReply(seams, driveIndex).serial;
}

UnitSerialReply ReadUnitSerialReply(const DriveQuerySeams& seams, std::uint16_t driveIndex) {
  if (seams.platformFamily != kPlatformWin32NT) return {};

  OpenDrive drive(seams.device, driveIndex);
  if (!drive.IsOpen()) return {};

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
  std::memcpy(block, &header, sizeof header);

  std::uint32_t returned = 0;
  const bool ok = seams.device.IoControl(drive.handle(), kIoctlScsiPassThrough, block,
                                         kScsiInputSize, block, kScsiOutputSize, returned);
  // The status, the sense data and the count returned are not looked at.
  if (!ok) return {};
  const std::uint8_t* data = block + kScsiDataOffset;
  return {true, data[1], ParseUnitSerialPage(data)};
}

}  // namespace mc
