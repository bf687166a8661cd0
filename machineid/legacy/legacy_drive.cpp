#include "machineid/legacy/legacy_drive.h"

#include "machineid/ata_identify.h"

namespace mc {

namespace {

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

constexpr std::size_t kLegacySerialLength = 10;

// Waits, boundedly, until the device is not busy; false on timeout.
bool WaitNotBusy(PortSeam& ports, std::uint8_t& status) {
  for (long i = 0; i < kAtaStatusPolls; ++i) {
    status = ports.In8(kAtaCommandStatusPort);
    if ((status & kAtaBusy) == 0) return true;
  }
  return false;
}

}  // namespace

std::string ReadLegacyDriveSerial(PortSeam& ports) {
  std::uint8_t status = 0;
  ports.Out8(kAtaDriveHeadPort, kAtaMasterDriveHead);
  if (!WaitNotBusy(ports, status)) return {};
  ports.Out8(kAtaCommandStatusPort, kAtaIdentifyDevice);
  if (!WaitNotBusy(ports, status)) return {};
  if ((status & kAtaError) != 0 || (status & kAtaDataRequest) == 0) return {};

  AtaIdentifyDevice identify;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&identify);
  for (std::size_t word = 0; word < kIdentifySize / 2; ++word) {
    const std::uint16_t value = ports.In16(kAtaDataPort);
    bytes[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  return IdentifyText(identify.serialNumber, kLegacySerialLength);
}

DriveIdentity ReadLegacyDriveIdentity(PortSeam& ports) {
  return {ReadLegacyDriveSerial(ports), ""};
}

Windows9xMachineIdSources::Windows9xMachineIdSources(PlatformSeams& platform, PortSeam& ports,
                                                     const CnIpUnit& cnIpUnit)
    : WindowsMachineIdSources(platform, cnIpUnit, kPlatformWin32Windows), ports_(ports) {}

DriveReading Windows9xMachineIdSources::ReadDriveIdentity(int) {
  const DriveIdentity identity = ReadLegacyDriveIdentity(ports_);
  return {Answered(identity.serial, "the controller did not answer"),
          Answered(identity.model, "the 9x family's query gives no model")};
}

SourceReading Windows9xMachineIdSources::ReadScsiUnitSerial(int) {
  return Unanswered(SourceFailure::kRefused, "", "the 9x family has no such request");
}

}  // namespace mc
