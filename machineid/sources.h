// Where the machine identifier's parts come from. The compositions in GDS.h
// and the explanations ask these sources only; each platform answers them
// in its own terms (machineid/windows_sources.h over the Win32 calls,
// machineid/linux over the kernel's), tests put a fake in their place.
// Every source answers the empty text where its query fails, so the
// compositions work with any subset present, and says why.
#pragma once

#include <string>

namespace mc {

// Why a source could not be asked.
enum class SourceFailure {
  kNone,
  kNoDevice,    // no such drive or adapter
  kNoRights,    // the device is there, but this process may not ask it
  kRefused,     // the device or its driver does not answer this request
  kOutOfReach,  // the processor is there, but this process may not run on it
};

// A source as one reading found it.
struct SourceReading {
  std::string value;  // ANSI bytes as delivered
  SourceFailure failure = SourceFailure::kNone;
  // About the failure, for people ("no rights to /dev/sda for ATA
  // IDENTIFY (run as root)"); what the shortfall reports.
  std::string detail;
  std::string whyEmpty;  // set when the value is empty
};

// A source that answered: `value`, or where that is empty, `whyEmpty`.
SourceReading Answered(std::string value, std::string whyEmpty);
// A source that could not be asked; its reason the failure and the
// detail, as "no rights: no rights to /dev/sda".
SourceReading Unanswered(SourceFailure failure, std::string detail);
// The same with a reason of its own.
SourceReading Unanswered(SourceFailure failure, std::string detail, std::string whyEmpty);
// "no device", "no rights", "request refused" ("processor 0 is out of
// reach" for P), with ": detail" when there is one.
std::string FailureText(SourceFailure failure, const std::string& detail);

// Serial number and model from the drive's ATA identify data, as delivered
// (0 to 20 and 0 to 40 characters, padding spaces included).
struct DriveIdentity {
  std::string serial;
  std::string model;
};

// S and M, which one request answers.
struct DriveReading {
  SourceReading serial;
  SourceReading model;
};
// Both from one identify answer, or both why there was none.
DriveReading DriveTextsReading(const DriveIdentity& identity);
DriveReading DriveUnanswered(const SourceReading& why);

// What sources asked since the last call could not read from this process
// although the machine has it, and why. An identifier composed without it
// would differ from the one composed where it can be read, so the dialog
// makes no code then. Empty texts when nothing was missing.
struct SourceShortfall {
  std::string rights;     // a drive needs rights the process lacks (and how to get them)
  std::string processor;  // processor 0 is out of the process's reach (and why)
  // The process sees no disk and no adapter of the machine (what was looked
  // for, and where): a chroot or container without the machine's devices,
  // where every identifier would rest on the processor alone, shared by
  // every machine with that processor.
  std::string machine;

  bool Empty() const { return rights.empty() && processor.empty() && machine.empty(); }
  // Takes from `later` what this one does not have yet.
  void Add(const SourceShortfall& later) {
    if (rights.empty()) rights = later.rights;
    if (processor.empty()) processor = later.processor;
    if (machine.empty()) machine = later.machine;
  }
  // Takes what `reading` could not read although the machine has it.
  void Note(const SourceReading& reading) {
    if (reading.failure == SourceFailure::kNoRights && rights.empty()) rights = reading.detail;
    if (reading.failure == SourceFailure::kOutOfReach && processor.empty()) {
      processor = reading.detail;
    }
  }
};

// MachineOutOfSight's text: drive 0 is not there (`noDrive` says how it was
// looked for) and no adapter gives an address.
std::string MachineOutOfSightText(const std::string& noDrive);

class MachineIdSources {
 public:
  virtual ~MachineIdSources() = default;

  // S and M of physical drive `driveIndex` (0, or any other for drive 1).
  virtual DriveReading ReadDriveIdentity(int driveIndex) = 0;
  // U: the SCSI unit serial number page's serial of drive `driveIndex`,
  // bytes as sent.
  virtual SourceReading ReadScsiUnitSerial(int driveIndex) = 0;
  // A: the address of the machine's adapter, read once. 12 upper-case hex
  // digits, or empty.
  virtual SourceReading ReadAdapterAddress() = 0;
  // P: the first processor's identifier, read once. 32 upper-case hex
  // digits, or empty.
  virtual SourceReading ReadFirstProcessorId() = 0;

  // What the queries asked since the last call could not read from here.
  virtual SourceShortfall TakeShortfall() { return {}; }
  // Empty when this process sees a disk or a network adapter of the
  // machine; else what it looked for and where. A machine whose disks and
  // adapters are seen but give no serial is seen.
  virtual std::string MachineOutOfSight() { return {}; }
};

}  // namespace mc
