#include "app/cli/explain_report.h"

#include <ostream>
#include <string>

#include "machineid/GDS.h"
#include "text/showable.h"

namespace mc {

namespace {

// Why the dialog's choice fell as it did.
std::string ChoiceReason(const MachineIdExplanation& explanation, bool special) {
  if (!explanation.secondaryChosen) return "the primary identifier has 5 characters or more";
  if (special) return "--special (特殊处理) asks for it";
  return "the primary identifier has fewer than 5 characters";
}

std::string Nullable(const std::string& text) {
  return text.empty() ? std::string("null") : JsonString(text);
}

std::string Quoted(const std::string& ansi) { return "\"" + ShowableUtf8(ansi) + "\""; }

}  // namespace

void PrintExplanation(const MachineIdExplanation& explanation, bool special, std::ostream& out) {
  out << "机器标识的来源 / sources of the machine identifier\n";
  for (const SourceExplanation& source : explanation.sources) {
    out << "  " << source.key << "  " << source.description << "\n     ";
    if (source.value.empty()) {
      out << "empty: " << source.whyEmpty << "\n";
    } else {
      out << Quoted(source.value) << "\n";
    }
    if (source.secondReading) {
      out << "     differs between two readings (" << source.difference << "): second reading "
          << Quoted(*source.secondReading) << "\n";
    }
  }
  out << "primary identifier, by the rule " << explanation.primaryRule << ":\n     "
      << Quoted(explanation.primary) << "\n"
      << "secondary identifier:\n     " << Quoted(explanation.secondary) << "\n"
      << "identifier used: the " << (explanation.secondaryChosen ? "secondary" : "primary")
      << ", because " << ChoiceReason(explanation, special) << "\n";
  const SourceShortfall& shortfall = explanation.shortfall;
  if (!shortfall.machine.empty()) {
    out << "machine not visible, no machine code is made: " << shortfall.machine << "\n";
  }
  if (!shortfall.rights.empty()) {
    out << "rights missing, no machine code is made: " << shortfall.rights << "\n";
  } else if (!explanation.primaryShortfall.rights.empty()) {
    // With --special the primary is read but not used: what it lacked does
    // not stop the code.
    out << "rights missing for the primary identifier, which --special does not use: "
        << explanation.primaryShortfall.rights << "\n";
  }
  if (!shortfall.processor.empty()) {
    out << "processor 0 out of reach, no machine code is made: " << shortfall.processor << "\n";
  }
}

void PrintExplanationJson(const MachineIdExplanation& explanation, std::ostream& out) {
  out << "{\n  \"sources\": [";
  for (std::size_t i = 0; i < explanation.sources.size(); ++i) {
    const SourceExplanation& source = explanation.sources[i];
    out << (i ? ",\n    " : "\n    ") << "{\"key\": " << JsonString(source.key)
        << ", \"description\": " << JsonString(source.description)
        << ", \"value\": " << JsonString(ShowableUtf8(source.value))
        << ", \"empty_because\": " << Nullable(source.whyEmpty) << ", \"second_reading\": "
        << (source.secondReading ? JsonString(ShowableUtf8(*source.secondReading)) : "null")
        << ", \"difference\": " << Nullable(source.difference) << "}";
  }
  const SourceShortfall& shortfall = explanation.shortfall;
  const std::string& rights =
      shortfall.rights.empty() ? explanation.primaryShortfall.rights : shortfall.rights;
  out << "\n  ],\n"
      << "  \"primary_rule\": " << JsonString(explanation.primaryRule) << ",\n"
      << "  \"primary\": " << JsonString(ShowableUtf8(explanation.primary)) << ",\n"
      << "  \"secondary\": " << JsonString(ShowableUtf8(explanation.secondary)) << ",\n"
      << "  \"identifier_used\": "
      << JsonString(explanation.secondaryChosen ? "secondary" : "primary") << ",\n"
      << "  \"identifier\": "
      << JsonString(ShowableUtf8(explanation.secondaryChosen ? explanation.secondary
                                                            : explanation.primary))
      << ",\n"
      << "  \"rights_missing\": " << Nullable(rights) << ",\n"
      << "  \"processor_out_of_reach\": " << Nullable(shortfall.processor) << ",\n"
      << "  \"machine_not_visible\": " << Nullable(shortfall.machine) << ",\n"
      << "  \"makes_code\": " << (shortfall.Empty() ? "true" : "false") << "\n}\n";
}

namespace {

void PrintValues(const std::vector<ValueCount>& values, int readings, std::ostream& out) {
  if (values.size() == 1) {
    out << "stable: " << Quoted(values.front().value) << "\n";
    return;
  }
  out << values.size() << " values in " << readings << " readings\n";
  for (const ValueCount& v : values) {
    out << "       " << Quoted(v.value) << " in " << v.readings << "\n";
  }
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string list = "[";
  for (std::size_t i = 0; i < items.size(); ++i) list += (i ? ", " : "") + JsonString(items[i]);
  return list + "]";
}

std::string JsonValues(const std::vector<ValueCount>& values) {
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    list += std::string(i ? ", " : "") + "{\"value\": " + JsonString(ShowableUtf8(values[i].value)) +
            ", \"readings\": " + std::to_string(values[i].readings) + "}";
  }
  return list + "]";
}


}  // namespace

void PrintStability(const StabilityReport& report, std::ostream& out) {
  out << "稳定性检查 / stability check: " << report.readings << " readings";
  if (!report.processors.Empty()) {
    out << ", the first where the program runs, the others on processors "
        << report.processors.List() << " in turn";
  }
  if (report.unmovedReadings > 0) {
    out << "; " << report.unmovedReadings << " could not be moved to their processor";
  }
  out << "\n";
  for (const SourceStability& source : report.sources) {
    out << "  " << source.key << "  " << source.description << "\n     ";
    if (source.values.size() == 1 && source.values.front().value.empty()) {
      out << "empty in every reading: " << source.whyEmpty << "\n";
    } else if (source.Moves()) {
      out << "MOVES (" << source.change << "): ";
      PrintValues(source.values, report.readings, out);
    } else {
      PrintValues(source.values, report.readings, out);
    }
    if (source.Moves() && !source.touches.empty()) {
      std::string touched;
      for (const std::string& name : source.touches) touched += (touched.empty() ? "" : " and ") + name;
      out << "     touches the " << touched << " identifier\n";
    }
  }
  out << "identifiers (* a moving source touches it)\n";
  for (const IdentifierStability* id : {&report.primary, &report.secondary}) {
    out << (id->movingSources.empty() ? "     " : "   * ") << id->name << ": ";
    PrintValues(id->values, report.readings, out);
  }
  out << "verdict: " << report.verdict << "\n";
}

void PrintStabilityJson(const StabilityReport& report, std::ostream& out) {
  out << "{\n  \"readings\": " << report.readings << ",\n  \"processors\": "
      << (report.processors.Empty() ? "null" : JsonString(report.processors.List()))
      << ",\n  \"unmoved_readings\": " << report.unmovedReadings << ",\n  \"sources\": [";
  for (std::size_t i = 0; i < report.sources.size(); ++i) {
    const SourceStability& source = report.sources[i];
    out << (i ? ",\n    " : "\n    ") << "{\"key\": " << JsonString(source.key)
        << ", \"description\": " << JsonString(source.description)
        << ", \"stable\": " << (source.Moves() ? "false" : "true")
        << ", \"values\": " << JsonValues(source.values)
        << ", \"empty_because\": " << Nullable(source.whyEmpty)
        << ", \"change\": " << Nullable(source.change)
        << ", \"touches\": " << JsonList(source.touches) << "}";
  }
  out << "\n  ],\n  \"identifiers\": [";
  const IdentifierStability* ids[] = {&report.primary, &report.secondary};
  for (std::size_t i = 0; i < 2; ++i) {
    out << (i ? ",\n    " : "\n    ") << "{\"name\": " << JsonString(ids[i]->name)
        << ", \"stable\": " << (ids[i]->Moves() ? "false" : "true")
        << ", \"values\": " << JsonValues(ids[i]->values)
        << ", \"moving_sources\": " << JsonList(ids[i]->movingSources) << "}";
  }
  out << "\n  ],\n"
      << "  \"identifier_used\": " << JsonString(report.used.name) << ",\n"
      << "  \"choice_changed\": " << (report.choiceChanged ? "true" : "false") << ",\n"
      << "  \"rights_missing\": " << Nullable(report.shortfall.rights) << ",\n"
      << "  \"processor_out_of_reach\": " << Nullable(report.shortfall.processor) << ",\n"
      << "  \"machine_not_visible\": " << Nullable(report.shortfall.machine) << ",\n"
      << "  \"stable\": " << (report.stable ? "true" : "false") << ",\n"
      << "  \"verdict\": " << JsonString(report.verdict) << "\n}\n";
}

}  // namespace mc
