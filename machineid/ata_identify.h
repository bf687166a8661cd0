// The ATA IDENTIFY DEVICE data, 512 bytes, as the drive sends it: 256
// little-endian words, its texts two characters a word with the first in
// the high byte. Windows' SMART request and Linux's vpd_pg89 and
// HDIO_GET_IDENTITY all deliver this block; S and M are read from it here,
// once for every platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machineid/sources.h"

namespace mc {

struct AtaIdentifyDevice {
  std::uint16_t words000_009[10];
  std::uint8_t serialNumber[20];  // words 10 to 19
  std::uint16_t words020_022[3];
  std::uint8_t firmwareRevision[8];  // words 23 to 26
  std::uint8_t modelNumber[40];      // words 27 to 46
  std::uint16_t words047_255[209];
};
static_assert(sizeof(AtaIdentifyDevice) == 512);
static_assert(offsetof(AtaIdentifyDevice, serialNumber) == 20);
static_assert(offsetof(AtaIdentifyDevice, firmwareRevision) == 46);
static_assert(offsetof(AtaIdentifyDevice, modelNumber) == 54);

inline constexpr std::size_t kIdentifySize = sizeof(AtaIdentifyDevice);
inline constexpr std::uint8_t kAtaIdentifyDevice = 0xEC;  // the command
inline constexpr std::uint8_t kAtaMasterDriveHead = 0xA0;

// Swaps the bytes of each of the first length / 2 pairs; an odd last byte
// stays.
void SwapBytePairs(std::uint8_t* buffer, std::size_t length);

// The serial (0 to 20 characters) and model (0 to 40), untrimmed, each up
// to its first NUL.
DriveIdentity ParseIdentifyData(const AtaIdentifyDevice& identify);
// The same from the block's 512 bytes.
DriveIdentity ParseIdentifyData(const std::uint8_t* identify);

// The text of a field of the block, in reading order, up to its first NUL.
std::string IdentifyText(const std::uint8_t* field, std::size_t length);

}  // namespace mc
