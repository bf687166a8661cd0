/*
 * Keeps processor numbers as bits in a row of 64-bit words and turns them to and from the kernel's
 * list text. Add lengthens the row on demand, and the queries treat a word that is not there as
 * zero. FromList and Only fill a set through Add; List is built on Members, which rests on End and
 * Has.
 */
#include "machineid/processor_set.h"

#include <algorithm>
#include <charconv>

namespace mc {

namespace {

constexpr std::uint32_t kWordBits = 64;
// No machine has more; a list naming a higher processor is malformed.
constexpr std::uint32_t kMostProcessors = 1u << 20;

// from_chars takes no sign or leading space, and the check that it stopped at the end turns away
// "3x". The upper limit also bounds how far a parsed list can make Add grow the words.
std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      value >= kMostProcessors) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ProcessorSet ProcessorSet::Only(std::uint32_t processor) {
  ProcessorSet set;
  set.Add(processor);
  return set;
}

ProcessorSet ProcessorSet::FromMask(std::uint64_t mask) {
  ProcessorSet set;
  if (mask != 0) set.words_.push_back(mask);
  return set;
}

std::optional<ProcessorSet> ProcessorSet::FromList(std::string_view list) {
  while (!list.empty() && (list.back() == '\n' || list.back() == ' ')) list.remove_suffix(1);
  if (list.empty()) return std::nullopt;
  ProcessorSet set;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view range = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    const std::size_t dash = range.find('-');
    // Without a dash, substr takes the whole range, so "8" runs from 8 to 8. "1-2-3" fails because
    // its second part, "2-3", is no number.
    const std::optional<std::uint32_t> first = ParseNumber(range.substr(0, dash));
    const std::optional<std::uint32_t> last =
        dash == std::string_view::npos ? first : ParseNumber(range.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    for (std::uint32_t p = *first; p <= *last; ++p) set.Add(p);
    if (comma != std::string_view::npos && list.empty()) return std::nullopt;  // "0-3,"
  }
  return set;
}

void ProcessorSet::Add(std::uint32_t processor) {
  const std::size_t word = processor / kWordBits;
  if (word >= words_.size()) words_.resize(word + 1, 0);
  // Processor 70 lands in word 1, bit 6. The 1 must be 64 bits wide, or shifts past 31 would be
  // undefined.
  words_[word] |= std::uint64_t{1} << (processor % kWordBits);
}

bool ProcessorSet::Has(std::uint32_t processor) const {
  const std::size_t word = processor / kWordBits;
  return word < words_.size() && (words_[word] >> (processor % kWordBits) & 1) != 0;
}

bool ProcessorSet::Empty() const {
  return std::all_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w == 0; });
}

std::uint32_t ProcessorSet::Count() const {
  std::uint32_t count = 0;
  for (std::uint64_t word : words_) {
    // Each step clears the lowest set bit, so the loop runs once per member: 1100, 1000, 0 counts
    // two.
    for (; word != 0; word &= word - 1) ++count;
  }
  return count;
}

std::uint32_t ProcessorSet::End() const {
  for (std::size_t w = words_.size(); w-- > 0;) {
    for (std::uint32_t bit = kWordBits; bit-- > 0;) {
      // Binary 101 in word 1 has its top bit at 2, giving 64 + 2 + 1 = 67.
      if (words_[w] >> bit & 1) return static_cast<std::uint32_t>(w * kWordBits + bit + 1);
    }
  }
  return 0;
}

std::vector<std::uint32_t> ProcessorSet::Members() const {
  std::vector<std::uint32_t> members;
  for (std::uint32_t p = 0, end = End(); p < end; ++p) {
    if (Has(p)) members.push_back(p);
  }
  return members;
}

std::string ProcessorSet::List() const {
  std::string list;
  const std::vector<std::uint32_t> members = Members();
  for (std::size_t i = 0; i < members.size();) {
    // j moves to the end of the consecutive run: 0, 1, 2, 3, 8 gives "0-3", then "8".
    std::size_t j = i;
    while (j + 1 < members.size() && members[j + 1] == members[j] + 1) ++j;
    if (!list.empty()) list += ',';
    list += std::to_string(members[i]);
    if (j > i) list += '-' + std::to_string(members[j]);
    i = j + 1;
  }
  // FromList does not read "none" back; it answers nullopt.
  return list.empty() ? "none" : list;
}

bool operator==(const ProcessorSet& a, const ProcessorSet& b) {
  const std::size_t common = std::min(a.words_.size(), b.words_.size());
  const auto zero = [](std::uint64_t w) { return w == 0; };
  // The common part must match, and what either set has beyond it must be zero.
  return std::equal(a.words_.begin(), a.words_.begin() + common, b.words_.begin()) &&
         std::all_of(a.words_.begin() + common, a.words_.end(), zero) &&
         std::all_of(b.words_.begin() + common, b.words_.end(), zero);
}

}  // namespace mc
