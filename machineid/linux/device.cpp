/*
 * Answers Windows-style drive requests from Linux's sysfs files and device nodes. Open turns a
 * drive path into a handle for one listed disk, IoControl finds that disk again and passes the
 * request to AnswerSmart or AnswerScsi, and these check the request, fetch the data through
 * IdentifyData or UnitSerialPage and lay it out as the reply. Open and IoControl clear the stored
 * failure first, and the step that fails then records its reason there, so LastFailure must be
 * read before the next such call. Handles stay valid until Close.
 */
#include "machineid/linux/device.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machineid/drive_queries.h"
#include "machineid/drive_requests.h"

namespace mc {

namespace {

using namespace linux_fs;

// Unescaped, this reads \\.\PhysicalDrive; Open takes what follows it as the drive number.
constexpr std::string_view kDrivePathPrefix = "\\\\.\\PhysicalDrive";
// The ATA information page: identify data at 60, 512 bytes (SAT).
constexpr std::size_t kAtaInfoPageIdentifyOffset = 60;
constexpr std::uint8_t kAtaInformationPage = 0x89;

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
  const std::optional<std::string> content = ReadFile(path);
  if (!content) return std::nullopt;
  return std::vector<std::uint8_t>(content->begin(), content->end());
}

// Cuts or space-pads the text to the field's length, then writes each pair of characters swapped:
// "AB1" in a 4-byte field becomes "BA 1". An even length is needed to fill the whole field, as a
// last odd byte would stay unwritten.
void PutAtaText(std::string text, std::size_t length, std::uint8_t* field) {
  text.resize(length, ' ');
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    field[i] = static_cast<std::uint8_t>(text[i + 1]);
    field[i + 1] = static_cast<std::uint8_t>(text[i]);
  }
}

// The text fields that libata rewrites in its HDIO_GET_IDENTITY answer.
struct TextField {
  std::size_t offset, length;
};
constexpr TextField kKernelRewrittenFields[] = {
    {kIdentifySerialOffset, kIdentifySerialLength},
    {kIdentifyFirmwareOffset, kIdentifyFirmwareLength},
    {kIdentifyModelOffset, kIdentifyModelLength},
};

}  // namespace

// Brings the data to full size before swapping, so that a short answer gets zeros at its end and
// the field offsets stay within the buffer.
void AtaOrderFromKernelIdentity(std::vector<std::uint8_t>& identify) {
  identify.resize(kIdentifySize, 0);
  for (const TextField field : kKernelRewrittenFields) {
    SwapBytePairs(identify.data() + field.offset, field.length);
  }
}

std::vector<std::uint8_t> IdentifyDataFromTexts(const std::string& serial,
                                                const std::string& model) {
  std::vector<std::uint8_t> identify(kIdentifySize, 0);
  PutAtaText(serial, kIdentifySerialLength, identify.data() + kIdentifySerialOffset);
  PutAtaText(model, kIdentifyModelLength, identify.data() + kIdentifyModelOffset);
  return identify;
}

LinuxDeviceSeam::LinuxDeviceSeam(Roots roots, std::optional<std::string> rootDevice,
                                 RawDiskAccess& raw)
    : roots_(std::move(roots)), rootDevice_(std::move(rootDevice)), raw_(raw) {}

// Returns false so that a caller can record the reason and leave with one return statement.
bool LinuxDeviceSeam::Fail(DeviceFailure failure, std::string detail) {
  failure_ = failure;
  detail_ = std::move(detail);
  return false;
}

bool LinuxDeviceSeam::FailFromErrno(int error, const std::string& node, const char* request) {
  if (error == EACCES || error == EPERM) {
    return Fail(DeviceFailure::kNoRights,
                std::string("no rights to ") + node + " for " + request + " (run as root)");
  }
  return Fail(DeviceFailure::kRefused,
              node + " refused " + request + ": " + std::strerror(error));
}

// Picks a disk by number and hands out a handle to it. The number is compared as text, so "0" and
// "1" pass while "01", "2" and an empty number are refused.
DeviceSeam::Handle LinuxDeviceSeam::Open(std::string_view path, std::uint32_t, std::uint32_t) {
  failure_ = DeviceFailure::kNone;
  detail_.clear();
  if (path.substr(0, kDrivePathPrefix.size()) != kDrivePathPrefix) {
    Fail(DeviceFailure::kNoDevice, "not a drive path");
    return kInvalidHandle;
  }
  const std::string_view number = path.substr(kDrivePathPrefix.size());
  if (number != "0" && number != "1") {
    Fail(DeviceFailure::kNoDevice, "no such drive");
    return kInvalidHandle;
  }
  const std::size_t index = number == "0" ? 0 : 1;
  // The disks are listed anew at each opening, so a number stands for the disk at that place now.
  const std::vector<PhysicalDisk> disks = ListPhysicalDisks(roots_, rootDevice_);
  if (index >= disks.size()) {
    // None at all: the process does not see the machine's disks (a chroot or
    // container without its /sys), rather than a machine without them.
    Fail(DeviceFailure::kNoDevice,
         disks.empty() ? "no whole disk backed by a device in " + roots_.sys + "/block"
                       : "no physical disk " + std::string(number));
    return kInvalidHandle;
  }
  // Handles count up and are not reused after Close. The map keeps its own copy of the disk, so an
  // open handle stays with it when a later listing differs.
  const Handle handle = next_++;
  open_.emplace(handle, disks[index]);
  return handle;
}

// An unknown handle is ignored, and the last failure stays readable.
void LinuxDeviceSeam::Close(Handle device) { open_.erase(device); }

bool LinuxDeviceSeam::IoControl(Handle device, std::uint32_t code, const void* in,
                                std::uint32_t inSize, void* out, std::uint32_t outSize,
                                std::uint32_t& bytesReturned) {
  failure_ = DeviceFailure::kNone;
  detail_.clear();
  bytesReturned = 0;
  const auto it = open_.find(device);
  if (it == open_.end()) return Fail(DeviceFailure::kNoDevice, "the drive is not open");
  switch (code) {
    case kSmartRcvDriveData: return AnswerSmart(it->second, in, inSize, out, outSize, bytesReturned);
    case kIoctlScsiPassThrough:
      return AnswerScsi(it->second, in, inSize, out, outSize, bytesReturned);
  }
  return Fail(DeviceFailure::kRefused, "unknown request");
}

// Gives a full block of identify data or records why there is none. AnswerSmart copies
// kIdentifySize bytes without looking at the size, so each branch that succeeds must deliver that
// many.
std::optional<std::vector<std::uint8_t>> LinuxDeviceSeam::IdentifyData(const PhysicalDisk& disk) {
  const std::string block = roots_.sys + "/block/" + disk.name;
  switch (disk.kind) {
    case DiskKind::kAta: {
      // The kernel keeps the identify data in the ATA information page.
      if (auto page = ReadBytes(block + "/device/vpd_pg89");
          page && page->size() >= kAtaInfoPageIdentifyOffset + kIdentifySize &&
          (*page)[1] == kAtaInformationPage) {
        // Reached when the page holds at least 60 + 512 = 572 bytes and names itself in byte 1; a
        // shorter or different page leads to the request on the device node instead.
        return std::vector<std::uint8_t>(
            page->begin() + kAtaInfoPageIdentifyOffset,
            page->begin() + kAtaInfoPageIdentifyOffset + kIdentifySize);
      }
      const std::string node = roots_.dev + "/" + disk.name;
      RawDiskAnswer answer = raw_.AtaIdentify(node);
      if (!answer.ok) {
        FailFromErrno(answer.error, node, "ATA IDENTIFY");
        return std::nullopt;
      }
      // Put back as the drive sent it, so that S and M do not depend on
      // whether the kernel offers the information page.
      AtaOrderFromKernelIdentity(answer.data);
      return answer.data;
    }
    case DiskKind::kNvme: {
      // The controller's identify data, as the kernel shows it.
      const std::optional<std::string> serial = ReadLine(block + "/device/serial");
      const std::optional<std::string> model = ReadLine(block + "/device/model");
      // One of the two is enough; the other then becomes a field of spaces.
      if (!serial && !model) {
        Fail(DeviceFailure::kRefused, disk.name + " shows no serial or model");
        return std::nullopt;
      }
      return IdentifyDataFromTexts(serial.value_or(""), model.value_or(""));
    }
    case DiskKind::kScsi:
    case DiskKind::kVirtio:
    case DiskKind::kOther: break;
  }
  Fail(DeviceFailure::kRefused,
       std::string("a ") + DiskKindName(disk.kind) + " disk has no ATA identify data");
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> LinuxDeviceSeam::UnitSerialPage(const PhysicalDisk& disk) {
  const std::string block = roots_.sys + "/block/" + disk.name;
  switch (disk.kind) {
    case DiskKind::kAta:
    case DiskKind::kScsi: {
      // Fewer than 4 bytes cannot hold the page's head, so the device is asked instead.
      if (auto page = ReadBytes(block + "/device/vpd_pg80"); page && page->size() >= 4) {
        return page;
      }
      const std::string node = roots_.dev + "/" + disk.name;
      RawDiskAnswer answer = raw_.InquiryUnitSerialPage(node);
      if (!answer.ok) {
        FailFromErrno(answer.error, node, "INQUIRY");
        return std::nullopt;
      }
      return answer.data;
    }
    case DiskKind::kVirtio: {
      const std::optional<std::string> serial = ReadLine(block + "/serial");
      if (!serial) {
        Fail(DeviceFailure::kRefused, disk.name + " shows no serial");
        return std::nullopt;
      }
      // Builds the page's 4-byte head with the length in byte 3. That is a single byte, so the
      // text is cut at 255: a 20-character serial gives a 24-byte page, a 300-character one 259
      // bytes.
      std::vector<std::uint8_t> page = {0x00, kUnitSerialNumberPage, 0x00,
                                        static_cast<std::uint8_t>(std::min<std::size_t>(serial->size(), 255))};
      page.insert(page.end(), serial->begin(), serial->begin() + page[3]);
      return page;
    }
    case DiskKind::kNvme:
    case DiskKind::kOther: break;
  }
  Fail(DeviceFailure::kRefused,
       std::string("a ") + DiskKindName(disk.kind) + " disk answers no unit serial page");
  return std::nullopt;
}

bool LinuxDeviceSeam::AnswerSmart(const PhysicalDisk& disk, const void* in, std::uint32_t inSize,
                                  void* out, std::uint32_t outSize,
                                  std::uint32_t& bytesReturned) {
  SendCmdInParams request{};
  if (inSize < kSmartRequestSize || outSize < sizeof(SendCmdOutParams)) {
    return Fail(DeviceFailure::kRefused, "buffer too small");
  }
  std::memcpy(&request, in, kSmartRequestSize);
  if (request.irDriveRegs.bCommandReg != kAtaIdentifyDevice) {
    return Fail(DeviceFailure::kRefused, "only IDENTIFY DEVICE is answered");
  }
  const std::optional<std::vector<std::uint8_t>> identify = IdentifyData(disk);
  if (!identify) return false;
  SendCmdOutParams reply{};
  reply.cBufferSize = kIdentifySize;
  std::memcpy(reply.bBuffer, identify->data(), kIdentifySize);
  std::memcpy(out, &reply, sizeof reply);
  bytesReturned = sizeof reply;
  return true;
}

bool LinuxDeviceSeam::AnswerScsi(const PhysicalDisk& disk, const void* in, std::uint32_t inSize,
                                 void* out, std::uint32_t outSize, std::uint32_t& bytesReturned) {
  ScsiPassThrough header{};
  if (inSize < sizeof header) return Fail(DeviceFailure::kRefused, "buffer too small");
  std::memcpy(&header, in, sizeof header);
  // Matches the command's length, its operation, the EVPD bit and the page code; the remaining
  // command bytes are not compared.
  const bool unitSerialInquiry = header.CdbLength == kUnitSerialInquiryCdb.size() &&
                                 header.Cdb[0] == kScsiInquiry &&
                                 (header.Cdb[1] & kInquiryEvpd) != 0 &&
                                 header.Cdb[2] == kUnitSerialNumberPage;
  if (!unitSerialInquiry || header.DataIn != kScsiIoctlDataIn) {
    return Fail(DeviceFailure::kRefused, "only the unit serial number page is answered");
  }
  // Keeps the subtraction for room from wrapping below zero.
  if (header.DataBufferOffset > outSize) return Fail(DeviceFailure::kRefused, "bad data offset");
  const std::optional<std::vector<std::uint8_t>> page = UnitSerialPage(disk);
  if (!page) return false;
  // The shortest of the caller's transfer length, the space after the offset and the page wins.
  // With a transfer length of 255, an offset of 80 and an output of 300 bytes, room is 220, so a
  // 24-byte page goes out whole and bytesReturned is 104.
  const std::size_t room = std::min<std::size_t>(header.DataTransferLength,
                                                 outSize - header.DataBufferOffset);
  const std::size_t length = std::min(room, page->size());
  auto* block = static_cast<std::uint8_t*>(out);
  std::memcpy(block + header.DataBufferOffset, page->data(), length);
  // The returned header carries the count delivered, not the one asked for.
  header.DataTransferLength = static_cast<std::uint32_t>(length);
  std::memcpy(block, &header, sizeof header);
  bytesReturned = static_cast<std::uint32_t>(header.DataBufferOffset + length);
  return true;
}

}  // namespace mc
