/*
 * Cuts the serial out of a unit serial number page and explains an empty one.
 */
#include "machineid/unit_serial_page.h"

#include <algorithm>
#include <cstring>

#include "text/hex.h"

namespace mc {

std::string ParseUnitSerialPage(const std::uint8_t* data) {
  if (data[1] != kUnitSerialNumberPage) return {};
  // The length byte can claim up to 255, so it is capped at the 188 bytes that follow the head.
  const std::size_t length = std::min<std::size_t>(data[3], kMaxUnitSerialLength);
  return std::string(data + 4, data + 4 + length);
}

UnitSerialReply ReadUnitSerialPage(const std::uint8_t* page, std::size_t size) {
  std::uint8_t area[kUnitSerialAllocationLength] = {};
  // The zeroed area lets the parser read all 192 bytes even when the page is shorter.
  if (size > 0) std::memcpy(area, page, std::min(size, sizeof area));
  return {true, area[1], ParseUnitSerialPage(area)};
}

SourceReading UnitSerialReading(const UnitSerialReply& reply) {
  if (reply.pageCode != kUnitSerialNumberPage) {
    return Answered(reply.serial,
                    "reply for another page (0x" + HexDigits(reply.pageCode, 2) + ")");
  }
  return Answered(reply.serial, "page length 0");
}

}  // namespace mc
