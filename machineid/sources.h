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

  // What a query asked since the last call could not read for lack of
  // rights, and how to get them; empty when nothing was refused for that.
  // An identifier composed without it would differ from the one a process
  // with the rights composes, so the dialog makes no code then.
  virtual std::string TakeRightsShortfall() { return {}; }
};

// The sources of the machine the program runs on: the hardware queries
// over the platform's seams.
MachineIdSources& SystemMachineIdSources();

}  // namespace mc
