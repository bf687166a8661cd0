// The request and reply layouts of the two Windows drive queries, byte for
// byte as the drive queries exchange them with the device seam: the SMART receive
// request (SENDCMDINPARAMS, SENDCMDOUTPARAMS) and the 32-bit layout of
// SCSI_PASS_THROUGH with its sense and data areas. Fixed-width fields
// only, so the layouts are the same on every compiler and platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machineid/ata_identify.h"
#include "machineid/unit_serial_page.h"

namespace mc {

inline constexpr std::uint32_t kSmartRcvDriveData = 0x7C088;     // SMART_RCV_DRIVE_DATA
inline constexpr std::uint32_t kIoctlScsiPassThrough = 0x4D004;  // IOCTL_SCSI_PASS_THROUGH

#pragma pack(push, 1)

struct IdeRegs {
  std::uint8_t bFeaturesReg;
  std::uint8_t bSectorCountReg;
  std::uint8_t bSectorNumberReg;
  std::uint8_t bCylLowReg;
  std::uint8_t bCylHighReg;
  std::uint8_t bDriveHeadReg;
  std::uint8_t bCommandReg;
  std::uint8_t bReserved;
};

struct SendCmdInParams {
  std::uint32_t cBufferSize;
  IdeRegs irDriveRegs;
  std::uint8_t bDriveNumber;
  std::uint8_t bReserved[3];
  std::uint32_t dwReserved[4];
  std::uint8_t bBuffer[1];
};

struct DriverStatus {
  std::uint8_t bDriverError;
  std::uint8_t bIDEError;
  std::uint8_t bReserved[2];
  std::uint32_t dwReserved[2];
};

struct SendCmdOutParams {
  std::uint32_t cBufferSize;
  DriverStatus driverStatus;
  std::uint8_t bBuffer[kIdentifySize];
};

// SCSI_PASS_THROUGH as a 32-bit process lays it out (ULONG_PTR of 4 bytes).
struct ScsiPassThrough {
  std::uint16_t Length;
  std::uint8_t ScsiStatus;
  std::uint8_t PathId;
  std::uint8_t TargetId;
  std::uint8_t Lun;
  std::uint8_t CdbLength;
  std::uint8_t SenseInfoLength;
  std::uint8_t DataIn;
  std::uint8_t padding[3];
  std::uint32_t DataTransferLength;
  std::uint32_t TimeOutValue;
  std::uint32_t DataBufferOffset;
  std::uint32_t SenseInfoOffset;
  std::uint8_t Cdb[16];
};

#pragma pack(pop)

// The SMART request is passed without its one-byte data buffer.
inline constexpr std::uint32_t kSmartRequestSize = offsetof(SendCmdInParams, bBuffer);
static_assert(kSmartRequestSize == 32);
static_assert(sizeof(SendCmdOutParams) == 528);
static_assert(offsetof(SendCmdOutParams, bBuffer) == 16);
static_assert(sizeof(ScsiPassThrough) == 44);
static_assert(offsetof(ScsiPassThrough, DataTransferLength) == 12);
static_assert(offsetof(ScsiPassThrough, DataBufferOffset) == 20);
static_assert(offsetof(ScsiPassThrough, Cdb) == 28);

// The SCSI block: the header, the sense area at 44, the data area at 76.
inline constexpr std::size_t kScsiBlockSize = 312;
inline constexpr std::uint32_t kScsiSenseOffset = 44;
inline constexpr std::uint32_t kScsiDataOffset = 76;
inline constexpr std::uint32_t kScsiSenseLength = 24;
inline constexpr std::uint32_t kScsiDataLength = kUnitSerialAllocationLength;
inline constexpr std::uint32_t kScsiInputSize = sizeof(ScsiPassThrough);             // 44
inline constexpr std::uint32_t kScsiOutputSize = kScsiDataOffset + kScsiDataLength;  // 268
inline constexpr std::uint8_t kScsiIoctlDataIn = 1;
inline constexpr std::uint32_t kScsiTimeoutSeconds = kUnitSerialTimeoutSeconds;

}  // namespace mc
