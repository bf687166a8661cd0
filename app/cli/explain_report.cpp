#include "app/cli/explain_report.h"

#include <ostream>
#include <string>

#include "machineid/GDS.h"
#include "text/showable.h"

namespace mc {

namespace {

struct Choice {
  bool secondary;
  const char* why;
};

// The dialog's choice between the two identifiers.
Choice IdentifierChoice(const MachineIdExplanation& explanation, bool special) {
  if (!IsUsablePrimaryId(explanation.primary)) {
    return {true, "the primary identifier has fewer than 5 characters"};
  }
  if (special) return {true, "--special (特殊处理) asks for it"};
  return {false, "the primary identifier has 5 characters or more"};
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
  const Choice choice = IdentifierChoice(explanation, special);
  out << "primary identifier, by the rule " << explanation.primaryRule << ":\n     "
      << Quoted(explanation.primary) << "\n"
      << "secondary identifier:\n     " << Quoted(explanation.secondary) << "\n"
      << "identifier used: the " << (choice.secondary ? "secondary" : "primary") << ", because "
      << choice.why << "\n";
  if (!explanation.rightsShortfall.empty()) {
    // With --special the primary is read but not used: what it lacked does
    // not stop the code.
    out << (special ? "rights missing for the primary identifier, which --special does not use: "
                    : "rights missing, no machine code is made: ")
        << explanation.rightsShortfall << "\n";
  }
}

void PrintExplanationJson(const MachineIdExplanation& explanation, bool special,
                          std::ostream& out) {
  const auto nullable = [](const std::string& text) {
    return text.empty() ? std::string("null") : JsonString(text);
  };
  out << "{\n  \"sources\": [";
  for (std::size_t i = 0; i < explanation.sources.size(); ++i) {
    const SourceExplanation& source = explanation.sources[i];
    out << (i ? ",\n    " : "\n    ") << "{\"key\": " << JsonString(source.key)
        << ", \"description\": " << JsonString(source.description)
        << ", \"value\": " << JsonString(ShowableUtf8(source.value))
        << ", \"empty_because\": " << nullable(source.whyEmpty) << ", \"second_reading\": "
        << (source.secondReading ? JsonString(ShowableUtf8(*source.secondReading)) : "null")
        << ", \"difference\": " << nullable(source.difference) << "}";
  }
  const Choice choice = IdentifierChoice(explanation, special);
  out << "\n  ],\n"
      << "  \"primary_rule\": " << JsonString(explanation.primaryRule) << ",\n"
      << "  \"primary\": " << JsonString(ShowableUtf8(explanation.primary)) << ",\n"
      << "  \"secondary\": " << JsonString(ShowableUtf8(explanation.secondary)) << ",\n"
      << "  \"identifier_used\": " << JsonString(choice.secondary ? "secondary" : "primary")
      << ",\n"
      << "  \"identifier\": "
      << JsonString(ShowableUtf8(choice.secondary ? explanation.secondary : explanation.primary))
      << ",\n"
      << "  \"rights_missing\": " << nullable(explanation.rightsShortfall) << "\n}\n";
}

}  // namespace mc
