/*
 * Joins an identifier and a name into one text and splits it again at an offset the search
 * functions supply; the split halves are views that live only as long as the text they came from.
 */
#include "machinecode/code_text.h"

namespace mc {

std::string JoinIdentifierAndName(std::string_view identifier, std::string_view name) {
  std::string text;
  text.reserve(identifier.size() + kIdentifierNameSeparator.size() + name.size());
  text.append(identifier).append(kIdentifierNameSeparator).append(name);
  return text;
}

std::size_t FirstSeparatorPlace(std::string_view text) {
  return text.find(kIdentifierNameSeparator);
}

std::vector<std::size_t> SeparatorPlaces(std::string_view text, std::size_t reach) {
  std::vector<std::size_t> places;
  // The first place is kept even beyond reach: "abc#*d#*e" gives 3 alone with reach 2, and 3 and 6
  // with reach 6.
  for (std::size_t at = FirstSeparatorPlace(text);
       at != std::string_view::npos && (places.empty() || at <= reach);
       at = text.find(kIdentifierNameSeparator, at + 1)) {
    places.push_back(at);
  }
  return places;
}

std::string_view IdentifierBefore(std::string_view text, std::size_t place) {
  return text.substr(0, place);
}

std::string_view NameAfter(std::string_view text, std::size_t place) {
  return text.substr(NameStart(place));
}

}  // namespace mc
