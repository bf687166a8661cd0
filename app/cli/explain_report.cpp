/*
 * Turns a finished explanation or stability report into output on the caller's stream, as text for
 * people or as JSON. The text printers write straight to the stream, line by line. The JSON
 * printers first build an ordered value in memory and then hand it to one shared layout routine,
 * which renders nested values recursively. Source and identifier values pass through the
 * showable-text helpers first: the quoted form for text, the plain form for JSON, where the
 * library adds the quotes. No state is kept between calls.
 */
#include "app/cli/explain_report.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "machineid/GDS.h"
#include "text/showable.h"

namespace mc {

namespace {

using Json = nlohmann::ordered_json;

// A JSON value on one line, with ", " and ": " between its members; the
// texts escaped by the library.
std::string OneLine(const Json& value) {
  // While `line` is empty no member has been written, so it also serves as the first-member flag:
  // the opening bracket comes with the first member and ", " with the later ones. {"a":[1,2]}
  // becomes {"a": [1, 2]}.
  std::string line;
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      line += (line.empty() ? "{" : ", ") + Json(key).dump() + ": " + OneLine(member);
    }
    // With no members the opening brace was never added, so the empty object needs its own text.
    return line.empty() ? "{}" : line + "}";
  }
  if (value.is_array()) {
    for (const Json& element : value) line += (line.empty() ? "[" : ", ") + OneLine(element);
    return line.empty() ? "[]" : line + "]";
  }
  // Strings, numbers, booleans and null end the recursion here. The library's dump throws on a
  // string that is not valid UTF-8.
  return value.dump();
}

// A report's JSON as it has always been laid out: a member a line, and a
// list of objects an object a line.
void PrintReport(const Json& report, std::ostream& out) {
  out << "{";
  bool first = true;
  for (const auto& [key, member] : report.items()) {
    // The separator goes before each member, so no comma trails the last one.
    out << (first ? "\n  " : ",\n  ") << Json(key).dump() << ": ";
    first = false;
    // Only the first element is tested, so a list is taken to be all objects or none. Calling
    // front() needs the emptiness check before it.
    if (member.is_array() && !member.empty() && member.front().is_object()) {
      out << "[";
      for (std::size_t i = 0; i < member.size(); ++i)
        out << (i ? ",\n    " : "\n    ") << OneLine(member[i]);
      out << "\n  ]";
    } else if (member.is_array() && member.empty() && key == "sources") {
      // An empty "sources" list still spans two lines, while any other empty list prints as [].
      out << "[\n  ]";
    } else {
      out << OneLine(member);
    }
  }
  out << "\n}\n";
}

// Empty text means there is nothing to tell, and JSON readers get null for it rather than "".
Json Nullable(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Why the dialog's choice fell as it did.
std::string ChoiceReason(const MachineIdExplanation& explanation, bool special) {
  // The order matters: `special` counts only once the secondary was chosen, and it is then given
  // as the reason even if the primary is short as well.
  if (!explanation.secondaryChosen) return "the primary identifier has 5 characters or more";
  if (special) return "--special (特殊处理) asks for it";
  return "the primary identifier has fewer than 5 characters";
}

}  // namespace

void PrintExplanation(const MachineIdExplanation& explanation, bool special, std::ostream& out) {
  out << "机器标识的来源 / sources of the machine identifier\n";
  for (const SourceExplanation& source : explanation.sources) {
    out << "  " << source.key << "  " << source.description << "\n     ";
    if (source.value.empty()) {
      out << "empty: " << source.whyEmpty << "\n";
    } else {
      out << QuotedShowableUtf8(source.value) << "\n";
    }
    // The second reading is optional and is dereferenced only inside this check.
    if (source.secondReading) {
      out << "     differs between two readings (" << source.difference << "): second reading "
          << QuotedShowableUtf8(*source.secondReading) << "\n";
    }
  }
  out << "primary identifier, by the rule " << explanation.primaryRule << ":\n     "
      << QuotedShowableUtf8(explanation.primary) << "\n"
      << "secondary identifier:\n     " << QuotedShowableUtf8(explanation.secondary) << "\n"
      << "identifier used: the " << (explanation.secondaryChosen ? "secondary" : "primary")
      << ", because " << ChoiceReason(explanation, special) << "\n";
  // The three checks below are independent, so one report can print several of these lines.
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
  Json sources = Json::array();
  for (const SourceExplanation& source : explanation.sources) {
    sources.push_back(Json{
        {"key", source.key},
        {"description", source.description},
        {"value", ShowableUtf8(source.value)},
        {"empty_because", Nullable(source.whyEmpty)},
        {"second_reading",
         source.secondReading ? Json(ShowableUtf8(*source.secondReading)) : Json(nullptr)},
        {"difference", Nullable(source.difference)},
    });
  }
  const SourceShortfall& shortfall = explanation.shortfall;
  // Falls back to what the primary lacked when the shortfall itself names no rights.
  // "rights_missing" can therefore hold text while "makes_code" is true, since the latter asks
  // `shortfall` alone.
  const std::string& rights =
      shortfall.rights.empty() ? explanation.primaryShortfall.rights : shortfall.rights;
  // The ordered JSON type keeps insertion order, so the order of these entries is the order
  // printed.
  const Json report{
      {"sources", std::move(sources)},
      {"primary_rule", explanation.primaryRule},
      {"primary", ShowableUtf8(explanation.primary)},
      {"secondary", ShowableUtf8(explanation.secondary)},
      {"identifier_used", explanation.secondaryChosen ? "secondary" : "primary"},
      {"identifier",
       ShowableUtf8(explanation.secondaryChosen ? explanation.secondary : explanation.primary)},
      {"rights_missing", Nullable(rights)},
      {"processor_out_of_reach", Nullable(shortfall.processor)},
      {"machine_not_visible", Nullable(shortfall.machine)},
      {"makes_code", shortfall.Empty()},
  };
  PrintReport(report, out);
}

namespace {

// Continues a line the caller has begun and ends it. One value prints as stable; two values seen 9
// times and once print "2 values in 10 readings", then a row for each with its count.
void PrintValues(const std::vector<ValueCount>& values, int readings, std::ostream& out) {
  if (values.size() == 1) {
    out << "stable: " << QuotedShowableUtf8(values.front().value) << "\n";
    return;
  }
  out << values.size() << " values in " << readings << " readings\n";
  for (const ValueCount& v : values) {
    out << "       " << QuotedShowableUtf8(v.value) << " in " << v.readings << "\n";
  }
}

// Unlike the text form, a single value is still a list of one, so readers of the JSON meet one
// shape.
Json JsonValues(const std::vector<ValueCount>& values) {
  Json list = Json::array();
  for (const ValueCount& value : values) {
    list.push_back(Json{{"value", ShowableUtf8(value.value)}, {"readings", value.readings}});
  }
  return list;
}

}  // namespace

void PrintStability(const StabilityReport& report, std::ostream& out) {
  out << "稳定性检查 / stability check: " << report.readings << " readings";
  // The processor clause is left out when the list is empty; the JSON form gives null then.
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
    // Only a source whose sole value is empty gets the reason. One that was empty in some readings
    // and filled in others has several values and goes on to the branches below.
    if (source.values.size() == 1 && source.values.front().value.empty()) {
      out << "empty in every reading: " << source.whyEmpty << "\n";
    } else if (source.Moves()) {
      // No line break here: PrintValues finishes this line.
      out << "MOVES (" << source.change << "): ";
      PrintValues(source.values, report.readings, out);
    } else {
      PrintValues(source.values, report.readings, out);
    }
    if (source.Moves() && !source.touches.empty()) {
      std::string touched;
      // Joins the names, so "a" and "b" become "a and b".
      for (const std::string& name : source.touches)
        touched += (touched.empty() ? "" : " and ") + name;
      out << "     touches the " << touched << " identifier\n";
    }
  }
  out << "identifiers (* a moving source touches it)\n";
  for (const IdentifierStability* id : {&report.primary, &report.secondary}) {
    // The star follows the list of moving sources, not the number of values, so an identifier with
    // a single value can carry it.
    out << (id->movingSources.empty() ? "     " : "   * ") << id->name << ": ";
    PrintValues(id->values, report.readings, out);
  }
  out << "verdict: " << report.verdict << "\n";
}

void PrintStabilityJson(const StabilityReport& report, std::ostream& out) {
  Json sources = Json::array();
  for (const SourceStability& source : report.sources) {
    sources.push_back(Json{
        {"key", source.key},
        {"description", source.description},
        {"stable", !source.Moves()},
        {"values", JsonValues(source.values)},
        {"empty_because", Nullable(source.whyEmpty)},
        {"change", Nullable(source.change)},
        {"touches", source.touches},
    });
  }
  Json identifiers = Json::array();
  // Pointers let one loop serve both identifiers without copying them, the primary first.
  for (const IdentifierStability* id : {&report.primary, &report.secondary}) {
    identifiers.push_back(Json{
        {"name", id->name},
        {"stable", !id->Moves()},
        {"values", JsonValues(id->values)},
        {"moving_sources", id->movingSources},
    });
  }
  // Both identifiers are listed above with their values, so "identifier_used" gives only a name to
  // look up there. The rights come from the report's own shortfall, with no fallback as in
  // PrintExplanationJson.
  const Json json{
      {"readings", report.readings},
      {"processors", report.processors.Empty() ? Json(nullptr) : Json(report.processors.List())},
      {"unmoved_readings", report.unmovedReadings},
      {"sources", std::move(sources)},
      {"identifiers", std::move(identifiers)},
      {"identifier_used", report.used.name},
      {"choice_changed", report.choiceChanged},
      {"rights_missing", Nullable(report.shortfall.rights)},
      {"processor_out_of_reach", Nullable(report.shortfall.processor)},
      {"machine_not_visible", Nullable(report.shortfall.machine)},
      {"stable", report.stable},
      {"verdict", report.verdict},
  };
  PrintReport(json, out);
}

}  // namespace mc
