// A set of processors by number, of any size: a machine may have more
// processors than one affinity mask word can name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mc {

class ProcessorSet {
 public:
  ProcessorSet() = default;
  static ProcessorSet Only(std::uint32_t processor);
  // Processors 0 to 63 from the bits of an affinity mask.
  static ProcessorSet FromMask(std::uint64_t mask);
  // The kernel's list form, e.g. "0-3,8,10-11"; nullopt when malformed or
  // empty.
  static std::optional<ProcessorSet> FromList(std::string_view list);

  void Add(std::uint32_t processor);
  bool Has(std::uint32_t processor) const;
  bool Empty() const;
  std::uint32_t Count() const;
  // One more than the highest member; 0 when empty.
  std::uint32_t End() const;
  std::vector<std::uint32_t> Members() const;
  // The list form, "none" when empty.
  std::string List() const;

  friend bool operator==(const ProcessorSet& a, const ProcessorSet& b);
  friend bool operator!=(const ProcessorSet& a, const ProcessorSet& b) { return !(a == b); }

 private:
  // Processor i is bit i % 64 of word i / 64.
  std::vector<std::uint64_t> words_;
};

}  // namespace mc
