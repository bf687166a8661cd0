/*
 * Reads the machine's five identifier sources and the choice made from them, does it all a second
 * time, and turns the two readings into one explanation. ReadMachineId takes a reading,
 * ExplainMachineId takes two in a row and compares them source by source, and RegistersThatDiffer
 * refines the comparison for the processor identifier. The identifiers, the rule and the
 * shortfalls reported come from the first reading; the second serves to show which source values
 * are unstable.
 */
#include "machineid/explain.h"

#include <array>

#include "machineid/GDS.h"

namespace mc {

MachineIdReading ReadMachineId(MachineIdSources& sources, bool special) {
  MachineIdReading reading;
  const DriveReading drive = sources.ReadDriveIdentity(0);
  reading.sources[kSerialSource] = drive.serial;
  reading.sources[kModelSource] = drive.model;
  reading.sources[kUnitSerialSource] = sources.ReadScsiUnitSerial(0);
  reading.sources[kAdapterSource] = sources.ReadAdapterAddress();
  reading.sources[kProcessorSource] = sources.ReadFirstProcessorId();

  // The rule and the choice, by what the real composition asks for.
  const ChosenMachineId chosen = ChooseMachineId(sources, special);
  reading.primary = chosen.primary;
  reading.primaryRule = chosen.primaryRule;
  reading.primarySources = chosen.primarySources;
  reading.usedSources = chosen.sources;
  reading.secondaryChosen = chosen.SecondaryChosen();
  // The choice may carry no secondary identifier; it is then composed here, so that the report has
  // one to show beside the primary either way.
  reading.secondary = chosen.secondary ? *chosen.secondary : GetSecondaryMachineId(sources);
  reading.shortfall = chosen.shortfall;
  reading.primaryShortfall = chosen.primaryShortfall;
  return reading;
}

std::string RegistersThatDiffer(const std::string& a, const std::string& b) {
  static constexpr std::array<const char*, 4> kNames = {"EAX", "EBX", "ECX", "EDX"};
  // 32 digits over 4 registers gives 8 each, so r = 1 compares digits 8 to 15 and names EBX.
  static constexpr std::size_t kDigits = kProcessorIdLength / kNames.size();
  std::string names;
  if (a.size() != kProcessorIdLength || b.size() != kProcessorIdLength) return names;
  for (std::size_t r = 0; r < kNames.size(); ++r) {
    if (a.compare(kDigits * r, kDigits, b, kDigits * r, kDigits) == 0) continue;
    names += (names.empty() ? "" : ", ") + std::string(kNames[r]);
  }
  return names;
}

MachineIdExplanation ExplainMachineId(MachineIdSources& sources, bool special) {
  const MachineIdReading first = ReadMachineId(sources, special);
  const MachineIdReading second = ReadMachineId(sources, special);

  MachineIdExplanation explanation;
  for (std::size_t i = 0; i < kSourceCount; ++i) {
    SourceExplanation source;
    source.key = kSources[i].key;
    source.description = kSources[i].description;
    source.value = first.sources[i].value;
    source.whyEmpty = first.sources[i].whyEmpty;
    const std::string& again = second.sources[i].value;
    if (again != source.value) {
      source.secondReading = again;
      // Empty for other sources, and for a processor identifier that is not whole in both
      // readings, so the general wording below takes over.
      const std::string registers =
          i == kProcessorSource ? RegistersThatDiffer(source.value, again) : std::string();
      source.difference =
          registers.empty() ? "the value changed between two readings" : registers + " changed";
    }
    explanation.sources.push_back(source);
  }
  explanation.primaryRule = NameOf(first.primaryRule).name;
  explanation.primary = first.primary;
  explanation.secondary = first.secondary;
  explanation.secondaryChosen = first.secondaryChosen;
  explanation.shortfall = first.shortfall;
  explanation.primaryShortfall = first.primaryShortfall;
  return explanation;
}

}  // namespace mc
