/*
 * Reads the machine identifier repeatedly, moving the process to another processor between
 * readings, and reports which values changed. CheckStability tallies each source and identifier
 * with Count while a ProcessorTour does the moving, then works out which sources moved and which
 * identifiers rest on them. Verdict turns the finished report into one line, so it has to run
 * last.
 */
#include "machineid/stability.h"

#include <algorithm>

namespace mc {

namespace {

// Values stay in the order they first came, and CheckStability relies on that when it takes the
// front of the choices as the first reading's.
void Count(std::vector<ValueCount>& values, const std::string& value) {
  const auto it = std::find_if(values.begin(), values.end(),
                               [&](const ValueCount& v) { return v.value == value; });
  if (it != values.end()) {
    ++it->readings;
  } else {
    values.push_back({value, 1});
  }
}

// Pins the process to one processor after another, and puts its affinity
// back at the end.
class ProcessorTour {
 public:
  explicit ProcessorTour(ProcessorSeam& processors)
      : processors_(processors), saved_(processors), members_(saved_.Processors().Members()) {}
  ProcessorTour(const ProcessorTour&) = delete;
  ProcessorTour& operator=(const ProcessorTour&) = delete;

  // Runs the caller on the next processor; false when it cannot.
  bool Next() {
    if (members_.empty()) return false;
    // next_ advances even when the move then fails, so the next call tries another processor. With
    // members 0, 2 and 5, the fourth call wraps round to 0.
    const std::uint32_t processor = members_[next_++ % members_.size()];
    if (!processors_.SetAffinity(ProcessorSet::Only(processor))) return false;
    // Only processors that were really selected are recorded.
    visited_.Add(processor);
    return true;
  }
  const ProcessorSet& Visited() const { return visited_; }

 private:
  ProcessorSeam& processors_;
  // Must be declared before members_, which is initialised from it. Its destructor puts the
  // affinity back when the tour ends.
  const SavedAffinity saved_;
  std::vector<std::uint32_t> members_;
  ProcessorSet visited_;
  std::size_t next_ = 0;
};

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string Verdict(const StabilityReport& report) {
  const std::string which = "the " + report.used.name + " identifier";
  // A shortfall outranks the comparison: even identical readings get no "stable" when the first
  // one lacked something the machine has.
  if (!report.shortfall.machine.empty()) {
    return "no machine code is made here: the machine is not visible: " + report.shortfall.machine;
  }
  if (!report.shortfall.rights.empty()) {
    return "no machine code is made here: rights missing: " + report.shortfall.rights;
  }
  if (!report.shortfall.processor.empty()) {
    return "no machine code is made here: processor 0 is out of reach: " +
           report.shortfall.processor;
  }
  const std::string readings = std::to_string(report.readings) + " readings";
  if (report.stable) {
    return "stable: " + which + ", which the machine code is made from, was the same in all " +
           readings;
  }
  std::string why;
  // A changed choice is named before any moving source.
  if (report.choiceChanged) {
    why = "the choice between the primary and the secondary identifier changed";
  } else if (!report.used.movingSources.empty()) {
    why = Join(report.used.movingSources) + " moved";
  } else {
    why = "its sources gave different values";
  }
  return "unstable: " + which + ", which the machine code is made from, took " +
         std::to_string(report.used.values.size()) + " values in " + readings + ": " + why;
}

}  // namespace

StabilityReport CheckStability(MachineIdSources& sources, ProcessorSeam& processors, bool special,
                               int readings) {
  StabilityReport report;
  // At least one reading is taken, so that `first` is filled and choices.front() exists below.
  // With a single reading there is nothing to compare, and it counts as stable unless there is a
  // shortfall.
  report.readings = std::max(readings, 1);
  report.primary.name = "primary";
  report.secondary.name = "secondary";
  std::vector<std::vector<ValueCount>> sourceValues(kSourceCount);
  SourceSet primarySources, usedSources;
  std::vector<ValueCount> choices;
  MachineIdReading first;
  std::string otherProcessorId;
  {
    // The tour lives in its own block so that the affinity is back before the report is worked
    // out; its visited set must be copied before the block ends.
    ProcessorTour tour(processors);
    for (int r = 0; r < report.readings; ++r) {
      // The first reading runs as the program does, so what it finds out of
      // reach is told as the program would tell it; the others each on the
      // next processor.
      if (r > 0 && !tour.Next()) ++report.unmovedReadings;
      // A reading is taken even when the move failed, under whatever affinity the process then
      // has.
      const MachineIdReading reading = ReadMachineId(sources, special);
      for (std::size_t i = 0; i < kSourceCount; ++i) {
        Count(sourceValues[i], reading.sources[i].value);
      }
      const std::string& processorId = reading.sources[kProcessorSource].value;
      if (r == 0) {
        first = reading;
      } else if (otherProcessorId.empty() && processorId != first.sources[kProcessorSource].value) {
        otherProcessorId = processorId;
      }
      // Where the choice changed between readings, the identifier used
      // rests on the sources of both.
      primarySources.Add(reading.primarySources);
      usedSources.Add(reading.usedSources);
      Count(report.primary.values, reading.primary);
      Count(report.secondary.values, reading.secondary);
      // Tallies the text of whichever identifier this reading chose, so a change of choice shows
      // up as a second value when the two texts differ.
      Count(report.used.values, reading.secondaryChosen ? reading.secondary : reading.primary);
      Count(choices, reading.secondaryChosen ? "secondary" : "primary");
    }
    report.processors = tour.Visited();
  }
  report.shortfall = first.shortfall;

  report.choiceChanged = choices.size() > 1;
  // The name is the first reading's choice, even if later readings chose otherwise.
  report.used.name = choices.front().value;
  for (std::size_t i = 0; i < kSourceCount; ++i) {
    SourceStability source;
    source.key = kSources[i].key;
    source.description = kSources[i].description;
    source.values = sourceValues[i];
    // The reason is the first reading's; a source that turns empty later shows up as a further
    // value instead.
    source.whyEmpty = first.sources[i].whyEmpty;
    if (source.Moves()) {
      // Only the processor identifier can be compared register by register; an empty result falls
      // back to the general wording.
      const std::string registers =
          i == kProcessorSource
              ? RegistersThatDiffer(first.sources[kProcessorSource].value, otherProcessorId)
              : std::string();
      source.change = registers.empty() ? "the value changed" : registers + " changed";
    }
    const SourceIndex index = static_cast<SourceIndex>(i);
    // The primary's sources were gathered from the readings, while the secondary's are a fixed
    // set.
    if (primarySources.Contains(index)) source.touches.push_back("primary");
    if (kSecondarySources.Contains(index)) source.touches.push_back("secondary");
    if (source.Moves()) {
      if (primarySources.Contains(index)) report.primary.movingSources.push_back(source.key);
      if (kSecondarySources.Contains(index)) report.secondary.movingSources.push_back(source.key);
      if (usedSources.Contains(index)) report.used.movingSources.push_back(source.key);
    }
    report.sources.push_back(source);
  }
  // Other sources may move without harm here: only the identifier used has to keep one value.
  report.stable = report.shortfall.Empty() && report.used.values.size() == 1;
  report.verdict = Verdict(report);
  return report;
}

}  // namespace mc
