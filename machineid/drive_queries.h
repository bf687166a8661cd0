// The drive queries of unit GDS on the NT family: the serial number and
// model from the ATA identify data (SMART_RCV_DRIVE_DATA), and the SCSI
// unit serial number page (IOCTL_SCSI_PASS_THROUGH), over the device seam.
// Every failure gives empty text; why is left in the device seam.
#pragma once

#include <cstdint>
#include <string>

#include "machineid/platform.h"
#include "machineid/sources.h"
#include "machineid/unit_serial_page.h"

namespace mc {

// "\\.\PhysicalDrive0" for index 0, "\\.\PhysicalDrive1" for any other.
std::string PhysicalDrivePath(std::uint16_t driveIndex);

// Whether physical drive `driveIndex` is there: it opens as the queries
// open it, or refuses for another reason than that there is no such drive
// (missing rights among them). Nothing is asked of it.
bool DriveIsThere(DeviceSeam& device, std::uint16_t driveIndex);

// Serial (0 to 20 characters) and model (0 to 40), untrimmed.
DriveIdentity ReadDriveIdentity(DeviceSeam& device, std::uint16_t driveIndex);

// The unit serial number page's serial, 0 to 188 bytes as sent.
std::string ReadScsiUnitSerial(DeviceSeam& device, std::uint16_t driveIndex);

// The same query with what its reply said, for the explanations.
UnitSerialReply ReadUnitSerialReply(DeviceSeam& device, std::uint16_t driveIndex);

}  // namespace mc
