/*
 * Reads a disk's serial, model and unit serial from sysfs, or from the device node where an ATA or
 * SCSI disk has no usable page there. For a query by index, Drive finds the listed disk, QueriesOf
 * finds its kind in the table, and the row's function pointers do the reading with what a
 * DiskAccess hands them. Failures travel as a SourceReading that holds the reason, not as stored
 * state, so one call's failure does not overwrite another's. A new kind of disk needs a row in the
 * table and the functions it names.
 */
#include "machineid/linux/disk_sources.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "machineid/unit_serial_page.h"

namespace mc {

namespace {

using namespace linux_fs;

// The ATA information page: identify data at 60, 512 bytes (SAT).
constexpr std::size_t kAtaInfoPageIdentifyOffset = 60;
constexpr std::uint8_t kAtaInformationPage = 0x89;
// The NVMe controller's serial and model fields, space-padded.
constexpr std::size_t kNvmeSerialLength = 20;
constexpr std::size_t kNvmeModelLength = 40;

// Keeps a failed read (nullopt) apart from an empty file (no bytes), so callers test both the
// result and its size before they index.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
  const std::optional<std::string> content = ReadFile(path);
  if (!content) return std::nullopt;
  return std::vector<std::uint8_t>(content->begin(), content->end());
}

std::string BlockDir(const Roots& roots, const PhysicalDisk& disk) {
  return roots.sys + "/block/" + disk.name;
}

std::string DeviceNode(const Roots& roots, const PhysicalDisk& disk) {
  return roots.dev + "/" + disk.name;
}

SourceReading FromErrno(int error, const std::string& node, const char* request) {
  if (error == EACCES || error == EPERM) {
    return Unanswered(SourceFailure::kNoRights,
                      std::string("no rights to ") + node + " for " + request + " (run as root)");
  }
  return Unanswered(SourceFailure::kRefused,
                    node + " refused " + request + ": " + std::strerror(error));
}

// A field of a controller's identify data as the kernel shows it: padded
// with spaces to its width, up to its first NUL.
std::string ControllerText(std::string text, std::size_t width) {
  // Padding comes first, so "S1" at width 20 ends in 18 spaces, while a text with a NUL inside is
  // cut there and keeps no padding after it. Longer text is cut to the width.
  text.resize(width, ' ');
  return text.substr(0, text.find('\0'));
}

// The text fields that libata rewrites in its HDIO_GET_IDENTITY answer.
struct TextField {
  std::size_t offset, length;
};
constexpr TextField kKernelRewrittenFields[] = {
    {offsetof(AtaIdentifyDevice, serialNumber), sizeof AtaIdentifyDevice::serialNumber},
    {offsetof(AtaIdentifyDevice, firmwareRevision), sizeof AtaIdentifyDevice::firmwareRevision},
    {offsetof(AtaIdentifyDevice, modelNumber), sizeof AtaIdentifyDevice::modelNumber},
};

// Lives for one query: it holds references, so the roots and the raw access must outlast it, as
// those of LinuxDisks do.
struct DiskAccess {
  const Roots& roots;
  RawDiskAccess& raw;
  const char* kindName;  // the disk's kind, as the messages name it
};

// Fetches the identify block from the cached page or, failing that, from the device. whyNot is
// written just when nullopt comes back, so the caller must look at the result first.
std::optional<AtaIdentifyDevice> AtaIdentifyData(const DiskAccess& access, const PhysicalDisk& disk,
                                                 SourceReading& whyNot) {
  AtaIdentifyDevice identify;
  // The kernel keeps the identify data in the ATA information page.
  if (auto page = ReadBytes(BlockDir(access.roots, disk) + "/device/vpd_pg89");
      page && page->size() >= kAtaInfoPageIdentifyOffset + kIdentifySize &&
      (*page)[1] == kAtaInformationPage) {
    std::memcpy(&identify, page->data() + kAtaInfoPageIdentifyOffset, kIdentifySize);
    return identify;
  }
  const std::string node = DeviceNode(access.roots, disk);
  const RawDiskAnswer answer = access.raw.AtaIdentify(node);
  if (!answer.ok) {
    whyNot = FromErrno(answer.error, node, "ATA IDENTIFY");
    return std::nullopt;
  }
  // Put back as the drive sent it, so that S and M do not depend on
  // whether the kernel offers the information page.
  return AtaOrderFromKernelIdentity(answer.data);
}

DriveReading AtaIdentity(const DiskAccess& access, const PhysicalDisk& disk) {
  SourceReading whyNot;
  const std::optional<AtaIdentifyDevice> identify = AtaIdentifyData(access, disk, whyNot);
  if (!identify) return DriveUnanswered(whyNot);
  return DriveTextsReading(ParseIdentifyData(*identify));
}

DriveReading NvmeIdentity(const DiskAccess& access, const PhysicalDisk& disk) {
  const std::string block = BlockDir(access.roots, disk);
  const std::optional<std::string> serial = ReadLine(block + "/device/serial");
  const std::optional<std::string> model = ReadLine(block + "/device/model");
  if (!serial && !model) {
    return DriveUnanswered(
        Unanswered(SourceFailure::kRefused, disk.name + " shows no serial or model"));
  }
  // A missing serial or model counts as empty text, which ControllerText turns into 20 or 40
  // spaces, the shape of a blank field.
  return DriveTextsReading({ControllerText(serial.value_or(""), kNvmeSerialLength),
                            ControllerText(model.value_or(""), kNvmeModelLength)});
}

DriveReading NoIdentity(const DiskAccess& access, const PhysicalDisk&) {
  return DriveUnanswered(Unanswered(SourceFailure::kRefused, std::string("a ") + access.kindName +
                                                                 " disk has no ATA identify data"));
}

// Both ways end in ReadUnitSerialPage, so the text is parsed alike whether the page came from
// sysfs or the device.
SourceReading ScsiUnitSerial(const DiskAccess& access, const PhysicalDisk& disk) {
  if (auto page = ReadBytes(BlockDir(access.roots, disk) + "/device/vpd_pg80");
      page && page->size() >= 4) {
    return UnitSerialReading(ReadUnitSerialPage(page->data(), page->size()));
  }
  const std::string node = DeviceNode(access.roots, disk);
  const RawDiskAnswer answer = access.raw.InquiryUnitSerialPage(node);
  if (!answer.ok) return FromErrno(answer.error, node, "INQUIRY");
  return UnitSerialReading(ReadUnitSerialPage(answer.data.data(), answer.data.size()));
}

SourceReading VirtioSerial(const DiskAccess& access, const PhysicalDisk& disk) {
  const std::optional<std::string> serial = ReadLine(BlockDir(access.roots, disk) + "/serial");
  if (!serial) return Unanswered(SourceFailure::kRefused, disk.name + " shows no serial");
  // The serial here is plain text, not a page, so the parsed form is filled in directly and its
  // length limited on the spot.
  return UnitSerialReading({true, kUnitSerialNumberPage, serial->substr(0, kMaxUnitSerialLength)});
}

SourceReading NoUnitSerial(const DiskAccess& access, const PhysicalDisk&) {
  return Unanswered(SourceFailure::kRefused,
                    std::string("a ") + access.kindName + " disk answers no unit serial page");
}

bool IsNvmeDisk(const Roots&, const PhysicalDisk& disk) { return disk.name.starts_with("nvme"); }

bool IsVirtioDisk(const Roots&, const PhysicalDisk& disk) { return disk.name.starts_with("vd"); }

bool IsScsiDisk(const Roots&, const PhysicalDisk& disk) { return disk.name.starts_with("sd"); }

// libata's disks are SCSI disks to the kernel: it reports "ATA" as the
// vendor and offers the ATA information page.
bool IsAtaDisk(const Roots& roots, const PhysicalDisk& disk) {
  // ATA disks bear sd names too, so any other name is ruled out before sysfs is read.
  if (!IsScsiDisk(roots, disk)) return false;
  const std::string device = BlockDir(roots, disk) + "/device";
  std::string vendor = ReadLine(device + "/vendor").value_or("");
  // The vendor may be space-padded: "ATA  " becomes "ATA". For blank text find_last_not_of gives
  // npos, and npos + 1 is 0, so all of it goes.
  vendor.erase(vendor.find_last_not_of(' ') + 1);
  return vendor == "ATA" || Exists(device + "/vpd_pg89");
}

bool IsAnyDisk(const Roots&, const PhysicalDisk&) { return true; }

using KindTest = bool (*)(const Roots&, const PhysicalDisk&);
using IdentityQuery = DriveReading (*)(const DiskAccess&, const PhysicalDisk&);
using UnitSerialQuery = SourceReading (*)(const DiskAccess&, const PhysicalDisk&);

// One row for a kind of disk. Order matters in the table: an ATA disk passes the SCSI test as
// well, so with SCSI first it would lose its serial and model.
struct DiskKindQueries {
  const char* name;
  KindTest is;                 // whether a disk is of this kind
  IdentityQuery identity;      // S and M
  UnitSerialQuery unitSerial;  // U
};

// A disk is of the first kind whose test it passes; the last row takes
// every disk.
constexpr std::array<DiskKindQueries, 5> kDiskKindQueries = {{
    {"NVMe", IsNvmeDisk, NvmeIdentity, NoUnitSerial},
    {"virtio", IsVirtioDisk, NoIdentity, VirtioSerial},
    {"ATA", IsAtaDisk, AtaIdentity, ScsiUnitSerial},
    {"SCSI", IsScsiDisk, NoIdentity, ScsiUnitSerial},
    {"other", IsAnyDisk, NoIdentity, NoUnitSerial},
}};

const DiskKindQueries& QueriesOf(const Roots& roots, const PhysicalDisk& disk) {
  for (const DiskKindQueries& queries : kDiskKindQueries) {
    if (queries.is(roots, disk)) return queries;
  }
  // Not reached while the last row accepts every disk, but the function needs a value on this
  // path.
  return kDiskKindQueries.back();
}

}  // namespace

// Works on a zeroed copy of fixed size: a short answer leaves zeros at the end, a long one is cut,
// and the swaps stay inside the block.
AtaIdentifyDevice AtaOrderFromKernelIdentity(const std::vector<std::uint8_t>& identity) {
  std::uint8_t bytes[kIdentifySize] = {};
  std::copy_n(identity.begin(), std::min(identity.size(), sizeof bytes), bytes);
  for (const TextField field : kKernelRewrittenFields)
    SwapBytePairs(bytes + field.offset, field.length);
  AtaIdentifyDevice identify;
  std::memcpy(&identify, bytes, sizeof identify);
  return identify;
}

LinuxDisks::LinuxDisks(Roots roots, std::optional<std::string> rootDevice, RawDiskAccess& raw)
    : roots_(std::move(roots)), rootDevice_(std::move(rootDevice)), raw_(raw) {}

std::optional<PhysicalDisk> LinuxDisks::Drive(int driveIndex, SourceReading& whyNot) const {
  // Index 0 is the first disk and any other index the second, so 5 also means disks[1], and the
  // message then names disk 1.
  const std::size_t index = driveIndex == 0 ? 0 : 1;
  // Listed anew at each call, so disks that come or go are noticed.
  const std::vector<PhysicalDisk> disks = ListPhysicalDisks(roots_, rootDevice_);
  if (index < disks.size()) return disks[index];
  // None at all: the process does not see the machine's disks (a chroot or
  // container without its /sys), rather than a machine without them.
  whyNot = Unanswered(SourceFailure::kNoDevice,
                      disks.empty() ? "no whole disk backed by a device in " + roots_.sys + "/block"
                                    : "no physical disk " + std::to_string(index));
  return std::nullopt;
}

// Gives the reason drive zero is missing, or empty text when it is there.
std::string LinuxDisks::NoDriveZero() const {
  SourceReading whyNot;
  return Drive(0, whyNot) ? std::string() : whyNot.detail;
}

DriveReading LinuxDisks::ReadIdentity(int driveIndex) {
  SourceReading whyNot;
  const std::optional<PhysicalDisk> disk = Drive(driveIndex, whyNot);
  return disk ? ReadIdentity(*disk) : DriveUnanswered(whyNot);
}

SourceReading LinuxDisks::ReadUnitSerial(int driveIndex) {
  SourceReading whyNot;
  const std::optional<PhysicalDisk> disk = Drive(driveIndex, whyNot);
  return disk ? ReadUnitSerial(*disk) : whyNot;
}

// Every kind has both functions in its row, so neither pointer needs a null test.
DriveReading LinuxDisks::ReadIdentity(const PhysicalDisk& disk) {
  const DiskKindQueries& kind = QueriesOf(roots_, disk);
  return kind.identity({roots_, raw_, kind.name}, disk);
}

SourceReading LinuxDisks::ReadUnitSerial(const PhysicalDisk& disk) {
  const DiskKindQueries& kind = QueriesOf(roots_, disk);
  return kind.unitSerial({roots_, raw_, kind.name}, disk);
}

// Does not check the kind: a disk that is not ATA goes through the ATA query as well, so callers
// choose the disk.
std::optional<AtaIdentifyDevice> LinuxDisks::AtaIdentify(const PhysicalDisk& disk,
                                                         SourceReading& whyNot) {
  return AtaIdentifyData({roots_, raw_, QueriesOf(roots_, disk).name}, disk, whyNot);
}

const char* LinuxDisks::KindOf(const PhysicalDisk& disk) const {
  return QueriesOf(roots_, disk).name;
}

}  // namespace mc
