// The drive queries of unit GDS: the serial number and model from the ATA
// identify data, and the SCSI unit serial number page. Every failure gives
// empty text; none is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machineid/legacy_ports.h"
#include "machineid/platform.h"
#include "machineid/sources.h"

namespace mc {

struct DriveQuerySeams {
  DeviceSeam& device;
  PortSeam& ports;
  std::uint32_t platformFamily;
};

// "\\.\PhysicalDrive0" for index 0, "\\.\PhysicalDrive1" for any other.
std::string PhysicalDrivePath(std::uint16_t driveIndex);

// Whether physical drive `driveIndex` is there: it opens as the queries
// open it, or refuses for another reason than that there is no such drive
// (missing rights among them). Nothing is asked of it.
bool DriveIsThere(DeviceSeam& device, std::uint16_t driveIndex);

// Swaps the bytes of each of the first length / 2 pairs; an odd last byte
// stays.
void SwapBytePairs(std::uint8_t* buffer, std::size_t length);

// Serial (0 to 20 characters) and model (0 to 40), untrimmed.
DriveIdentity ReadDriveIdentity(const DriveQuerySeams& seams, std::uint16_t driveIndex);

// The 9x family's serial: the first 10 characters, from the master device
// on the first ATA channel, whatever the drive index.
std::string ReadLegacyDriveSerial(PortSeam& ports);

// The unit serial number page's serial, 0 to 188 bytes as sent.
std::string ReadScsiUnitSerial(const DriveQuerySeams& seams, std::uint16_t driveIndex);

// The same query with what its reply said, for the explanations.
struct UnitSerialReply {
  bool answered = false;      // the drive opened and took the request
  std::uint8_t pageCode = 0;  // the page the reply holds
  std::string serial;
};
UnitSerialReply ReadUnitSerialReply(const DriveQuerySeams& seams, std::uint16_t driveIndex);

// Texts from a 512-byte identify block as it arrives (words little-endian,
// two characters a word, the first in the high byte): each up to its
// first NUL.
DriveIdentity ParseIdentifyData(const std::uint8_t* identify);

// The serial of a unit serial number page in the 192-byte data area, or
// empty when the page is another one.
std::string ParseUnitSerialPage(const std::uint8_t* data);

}  // namespace mc
