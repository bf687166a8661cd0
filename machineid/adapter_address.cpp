/*
 * Joins the bytes' hex digits, first byte first, two for each.
 */
#include "machineid/adapter_address.h"

#include "text/hex.h"

namespace mc {

std::string AdapterAddressText(const HardwareAddress& address) {
  std::string text;
  for (std::uint8_t byte : address) text += HexDigits(byte, 2);
  return text;
}

}  // namespace mc
