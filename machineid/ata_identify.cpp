/*
 * Extracts the serial and model from an identify block by undoing the byte swap within each word.
 */
#include "machineid/ata_identify.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace mc {

void SwapBytePairs(std::uint8_t* buffer, std::size_t length) {
  for (std::size_t i = 0; i < length / 2; ++i) std::swap(buffer[2 * i], buffer[2 * i + 1]);
}

std::string IdentifyText(const std::uint8_t* field, std::size_t length) {
  // Sized for the model, the longer of the two fields read here; longer input is cut to fit.
  std::uint8_t text[sizeof AtaIdentifyDevice::modelNumber];
  length = std::min(length, sizeof text);
  std::memcpy(text, field, length);
  SwapBytePairs(text, length);
  // Searched after the swap: a final odd character is stored as NUL then letter, and would
  // otherwise be lost.
  const auto* end = std::find(text, text + length, std::uint8_t{0});
  return std::string(static_cast<const std::uint8_t*>(text), end);
}

DriveIdentity ParseIdentifyData(const AtaIdentifyDevice& identify) {
  return {IdentifyText(identify.serialNumber, sizeof identify.serialNumber),
          IdentifyText(identify.modelNumber, sizeof identify.modelNumber)};
}

DriveIdentity ParseIdentifyData(const std::uint8_t* identify) {
  AtaIdentifyDevice block;
  std::memcpy(&block, identify, sizeof block);
  return ParseIdentifyData(block);
}

}  // namespace mc
