#include "machineid/GDS.h"

namespace mc {

namespace {

constexpr int kFirstDrive = 0;

}  // namespace

std::string GetPrimaryMachineId(MachineIdSources& sources, PrimaryComposition* made) {
  PrimaryComposition unused;
  PrimaryComposition& how = made != nullptr ? *made : unused;
  const DriveReading drive = sources.ReadDriveIdentity(kFirstDrive);
  how.sources = {kSerialSource, kModelSource};
  // The serial's tail, then as much of the model as fits: at least 5
  // characters of the model, since the tail has at most 10.
  std::string id = RightChars(Trim(drive.serial.value), kSerialTailLength);
  id += CopyChars(Trim(drive.model.value), 1, static_cast<long long>(kDriveIdLength - id.size()));
  // Returned untrimmed: a cut just after a space in the model keeps it.
  how.rule = MachineIdRule::kDrive;
  if (!Trim(id).empty()) return id;

  std::string r =
      RemoveAll(Trim(sources.ReadScsiUnitSerial(kFirstDrive).value), kUnitSerialDropped);
  how.rule = MachineIdRule::kUnitSerial;
  how.sources.Add(kUnitSerialSource);
  if (r.size() >= kLongUnitSerial) return r;

  how.rule = MachineIdRule::kFallback;
  r += sources.ReadAdapterAddress().value;
  how.sources.Add(kAdapterSource);
  if (FallbackKeepsProcessor(r.size())) how.sources.Add(kProcessorSource);
  const std::string p = sources.ReadFirstProcessorId().value;
  for (const ProcessorIdPiece& piece : kFallbackProcessorPieces) {
    r += CopyChars(p, static_cast<long long>(piece.position), static_cast<long long>(piece.length));
  }
  return CopyChars(r, 1, kFallbackLength);
}

bool IsUsablePrimaryId(const std::string& primary) {
  return Trim(primary).size() >= kMinimumPrimaryIdBytes;
}

std::string GetSecondaryMachineId(MachineIdSources& sources) {
  std::string p = sources.ReadFirstProcessorId().value;
  for (const char digit : kSecondaryDroppedDigits) p = RemoveAll(p, digit);
  return p + kSecondarySeparator + sources.ReadAdapterAddress().value;
}

ChosenMachineId ChooseMachineId(MachineIdSources& sources, bool special) {
  ChosenMachineId chosen;
  sources.TakeShortfall();
  PrimaryComposition made;
  chosen.primary = GetPrimaryMachineId(sources, &made);
  chosen.primaryRule = made.rule;
  chosen.primarySources = made.sources;
  chosen.primaryShortfall = sources.TakeShortfall();
  // Only the fallback reads P, and where the rest fills its 15 characters
  // P would not have shown had it been read.
  if (!chosen.primarySources.Contains(kProcessorSource)) chosen.primaryShortfall.processor.clear();
  // With the check box set the primary is not the one used, so what it
  // could not read does not matter; a primary that is too short gives way,
  // but what it could not read might have made it long enough.
  if (!special) {
    chosen.shortfall = chosen.primaryShortfall;
    chosen.sources = chosen.primarySources;
  }
  if (special || !IsUsablePrimaryId(chosen.primary)) {
    chosen.secondary = GetSecondaryMachineId(sources);
    chosen.shortfall.Add(sources.TakeShortfall());
    chosen.sources.Add(kSecondarySources);
  }
  // Whichever identifier is chosen: without a disk and an adapter in sight
  // both would rest on the processor alone.
  chosen.primaryShortfall.machine = sources.MachineOutOfSight();
  chosen.shortfall.machine = chosen.primaryShortfall.machine;
  return chosen;
}

}  // namespace mc
