// Where the machine identifier's parts come from. The compositions in GDS.h
// ask these sources only; the shipped set queries this machine, tests put a
// fake in its place. Every source answers the empty text where its query
// fails, so the compositions work with any subset present.
#pragma once

#include <string>

namespace mc {

// Serial number and model from the drive's ATA identify data, as delivered
// (0 to 20 and 0 to 40 characters, padding spaces included).
struct DriveIdentity {
  std::string serial;
  std::string model;
};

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
};

class MachineIdSources {
 public:
  virtual ~MachineIdSources() = default;

  // S and M of physical drive `driveIndex` (0 or 1).
  virtual DriveIdentity ReadDriveIdentity(int driveIndex) = 0;
  // U: the SCSI unit serial number page of drive `driveIndex`, bytes as sent.
  virtual std::string ReadScsiUnitSerial(int driveIndex) = 0;
  // A: one adapter-address object created, its address read once, released.
  // 12 upper-case hex digits, or empty.
  virtual std::string ReadAdapterAddress() = 0;
  // P: one processor-identifier object created, the first processor's
  // identifier read once, released. 32 upper-case hex digits, or empty.
  virtual std::string ReadFirstProcessorId() = 0;

  // What the queries asked since the last call could not read from here.
  virtual SourceShortfall TakeShortfall() { return {}; }
  // Empty when this process sees a disk or a network adapter of the
  // machine; else what it looked for and where. A machine whose disks and
  // adapters are seen but give no serial is seen.
  virtual std::string MachineOutOfSight() { return {}; }
};

}  // namespace mc
