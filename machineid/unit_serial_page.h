// The SCSI unit serial number page (INQUIRY with EVPD, page 0x80): a 4-byte
// head (byte 1 the page code, byte 3 the length) and the serial. Windows'
// SCSI pass-through and Linux's vpd_pg80 and SG_IO deliver it; U is read
// from it here, once for every platform, as an INQUIRY of 192 bytes
// receives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "machineid/sources.h"

namespace mc {

inline constexpr std::uint8_t kScsiInquiry = 0x12;
inline constexpr std::uint8_t kInquiryEvpd = 0x01;  // byte 1: vital product data
inline constexpr std::uint8_t kUnitSerialNumberPage = 0x80;
// The allocation length of the request: the page arrives in this many bytes.
inline constexpr std::size_t kUnitSerialAllocationLength = 192;
// INQUIRY for the unit serial number page, allocation length 192.
inline constexpr std::array<std::uint8_t, 6> kUnitSerialInquiryCdb = {
    kScsiInquiry,
    kInquiryEvpd,
    kUnitSerialNumberPage,
    0x00,
    static_cast<std::uint8_t>(kUnitSerialAllocationLength),
    0x00};
// How long the drive has to answer.
inline constexpr std::uint32_t kUnitSerialTimeoutSeconds = 2;
// The page's 4-byte head leaves this much of the 192 bytes for the serial.
inline constexpr std::size_t kMaxUnitSerialLength = kUnitSerialAllocationLength - 4;  // 188

// The serial of a unit serial number page in the 192-byte data area, or
// empty when the page is another one.
std::string ParseUnitSerialPage(const std::uint8_t* data);

// What a reply to the request held.
struct UnitSerialReply {
  bool answered = false;      // the drive took the request
  std::uint8_t pageCode = 0;  // the page the reply holds
  std::string serial;
};
// A page of `size` bytes as the 192-byte data area receives it: bytes past
// its end read as zero, bytes past 192 are not received.
UnitSerialReply ReadUnitSerialPage(const std::uint8_t* page, std::size_t size);

// U from an answered reply: its serial, or why it holds none.
SourceReading UnitSerialReading(const UnitSerialReply& reply);

}  // namespace mc
