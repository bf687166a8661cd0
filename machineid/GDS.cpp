#include "machineid/GDS.h"

namespace mc {

namespace {

constexpr int kFirstDrive = 0;
constexpr std::size_t kDriveIdLength = 15;
constexpr std::size_t kSerialTailLength = 10;
constexpr std::size_t kLongUnitSerial = 10;
constexpr std::size_t kFallbackLength = 15;

}  // namespace

std::string GetPrimaryMachineId(MachineIdSources& sources, PrimaryRule* rule) {
  PrimaryRule unused;
  PrimaryRule& made = rule != nullptr ? *rule : unused;
  const DriveReading drive = sources.ReadDriveIdentity(kFirstDrive);
  // The serial's tail, then as much of the model as fits: at least 5
  // characters of the model, since the tail has at most 10.
  std::string id = RightChars(Trim(drive.serial.value), kSerialTailLength);
  id += CopyChars(Trim(drive.model.value), 1, static_cast<long long>(kDriveIdLength - id.size()));
  // Returned untrimmed: a cut just after a space in the model keeps it.
  made = PrimaryRule::kDrive;
  if (!Trim(id).empty()) return id;

  std::string r = RemoveAll(Trim(sources.ReadScsiUnitSerial(kFirstDrive).value), ' ');
  made = PrimaryRule::kUnitSerial;
  if (r.size() >= kLongUnitSerial) return r;

  made = PrimaryRule::kFallback;
  r += sources.ReadAdapterAddress().value;
  const std::string p = sources.ReadFirstProcessorId().value;
  r += CopyChars(p, 5, 5);   // low 16 bits of EAX and the top digit of EBX
  r += CopyChars(p, 21, 4);  // low 16 bits of ECX
  return CopyChars(r, 1, kFallbackLength);
}

bool IsUsablePrimaryId(const std::string& primary) {
  return Trim(primary).size() >= kMinimumPrimaryIdBytes;
}

std::string GetSecondaryMachineId(MachineIdSources& sources) {
  const std::string p = RemoveAll(RemoveAll(sources.ReadFirstProcessorId().value, '0'), 'F');
  return p + "_" + sources.ReadAdapterAddress().value;
}

bool FallbackKeepsProcessor(std::size_t unitAndAdapterLength) {
  return unitAndAdapterLength < kFallbackLength;
}

ChosenMachineId ChooseMachineId(MachineIdSources& sources, bool special) {
  ChosenMachineId chosen;
  sources.TakeShortfall();
  chosen.primary = GetPrimaryMachineId(sources, &chosen.primaryRule);
  chosen.primaryShortfall = sources.TakeShortfall();
  // Only the fallback reads P; without P it is the first 15 characters of
  // the rest, so its length tells whether P would have shown.
  if (!FallbackKeepsProcessor(chosen.primary.size())) chosen.primaryShortfall.processor.clear();
  // With the check box set the primary is not the one used, so what it
  // could not read does not matter; a primary that is too short gives way,
  // but what it could not read might have made it long enough.
  if (!special) chosen.shortfall = chosen.primaryShortfall;
  if (special || !IsUsablePrimaryId(chosen.primary)) {
    chosen.secondary = GetSecondaryMachineId(sources);
    chosen.shortfall.Add(sources.TakeShortfall());
  }
  // Whichever identifier is chosen: without a disk and an adapter in sight
  // both would rest on the processor alone.
  chosen.primaryShortfall.machine = sources.MachineOutOfSight();
  chosen.shortfall.machine = chosen.primaryShortfall.machine;
  return chosen;
}

}  // namespace mc
