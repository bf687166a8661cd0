// How the machine identifier is put together from its five sources: the
// rules, the lengths they keep and the pieces of the processor identifier
// the fallback takes. The compositions (GDS.h) build identifiers by it, the
// reports that explain them name its rules and sources, and the vendor's
// decoder works backwards by it from an identifier's text. Every code ever
// made depends on these values, so none of them may change.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mc {

// The sources, in the order the explanations list them.
enum SourceIndex : std::size_t {
  kSerialSource,      // S
  kModelSource,       // M
  kUnitSerialSource,  // U
  kAdapterSource,     // A
  kProcessorSource,   // P
  kSourceCount,
};
struct SourceName {
  const char* key;
  const char* description;
};
inline constexpr std::array<SourceName, kSourceCount> kSources = {{
    {"S", "serial number of physical drive 0"},
    {"M", "model of physical drive 0"},
    {"U", "unit serial number of physical drive 0 (SCSI page 0x80)"},
    {"A", "network adapter address (UUID node)"},
    {"P", "processor identifier (CPUID leaf 1 of processor 0)"},
}};

// Some of the five sources, listed in their order whatever order they were
// added in.
class SourceSet {
 public:
  constexpr SourceSet() = default;
  constexpr SourceSet(std::initializer_list<SourceIndex> sources) {
    for (const SourceIndex source : sources) Add(source);
  }

  constexpr SourceSet& Add(SourceIndex source) {
    bits_ |= 1u << source;
    return *this;
  }
  constexpr SourceSet& Add(SourceSet others) {
    bits_ |= others.bits_;
    return *this;
  }
  constexpr bool Contains(SourceIndex source) const { return (bits_ >> source & 1u) != 0; }
  constexpr bool operator==(const SourceSet&) const = default;

  // Their keys, e.g. {"S", "M"}.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < kSourceCount; ++i) {
      if (Contains(static_cast<SourceIndex>(i))) keys.emplace_back(kSources[i].key);
    }
    return keys;
  }

 private:
  unsigned bits_ = 0;
};

// The rules that make a machine identifier: the primary identifier's three,
// tried in this order until one gives text, and the secondary identifier's.
enum class MachineIdRule : std::size_t {
  kDrive,       // the drive's serial number and model (S, M)
  kUnitSerial,  // the drive's SCSI unit serial number (U)
  kFallback,    // what the unit serial left, the adapter, processor fragments (U, A, P)
  kSecondary,   // the processor and the adapter (P, A)
};
inline constexpr std::size_t kRuleCount = static_cast<std::size_t>(MachineIdRule::kSecondary) + 1;
struct RuleName {
  std::string_view key;  // in machine-readable reports
  std::string_view name;
};
inline constexpr std::array<RuleName, kRuleCount> kRuleNames = {{
    {"drive", "drive serial number and model (S, M)"},
    {"unit serial", "unit serial number (U)"},
    {"fallback", "fallback: unit serial, adapter address, processor (U, A, P)"},
    {"secondary", "secondary: processor and adapter address (P, A)"},
}};
constexpr const RuleName& NameOf(MachineIdRule rule) {
  return kRuleNames[static_cast<std::size_t>(rule)];
}

// The two sources of a fixed length, when they give anything at all (the
// drive's texts and the unit serial vary).
inline constexpr std::size_t kAdapterAddressLength = 12;  // hex digits
inline constexpr std::size_t kProcessorIdLength = 32;     // EAX, EBX, ECX, EDX in hex

// The drive's rule: the last 10 characters of the trimmed serial, then the
// trimmed model's first characters, 15 in all. The model thus has at least
// 5 characters of room.
inline constexpr std::size_t kSerialTailLength = 10;
inline constexpr std::size_t kDriveIdLength = 15;

// The unit serial's rule, for a unit serial that has this many bytes once
// trimmed and rid of its spaces; it is kept whole, however long.
inline constexpr std::size_t kLongUnitSerial = 10;
inline constexpr char kUnitSerialDropped = ' ';

// The fallback: a shorter unit serial, the adapter address, then these
// pieces of the processor identifier, all cut at 15 characters.
struct ProcessorIdPiece {
  std::size_t position;  // from 1
  std::size_t length;
};
inline constexpr std::array<ProcessorIdPiece, 2> kFallbackProcessorPieces = {{
    {5, 5},   // the low 16 bits of EAX and the top digit of EBX
    {21, 4},  // the low 16 bits of ECX
}};
inline constexpr std::size_t kFallbackLength = 15;
// All the fallback can keep of the processor identifier.
inline constexpr std::size_t kFallbackProcessorLength = [] {
  std::size_t length = 0;
  for (const ProcessorIdPiece& piece : kFallbackProcessorPieces) length += piece.length;
  return length;
}();
// Whether the fallback keeps any of the processor identifier: only where
// what the unit serial left and the adapter address, `unitAndAdapterLength`
// characters together, leave room in its 15.
constexpr bool FallbackKeepsProcessor(std::size_t unitAndAdapterLength) {
  return unitAndAdapterLength < kFallbackLength;
}

// The secondary identifier: the processor identifier without these digits,
// the separator, the adapter address.
inline constexpr std::array<char, 2> kSecondaryDroppedDigits = {'0', 'F'};
inline constexpr char kSecondarySeparator = '_';
inline constexpr SourceSet kSecondarySources = {kAdapterSource, kProcessorSource};

// The dialog uses the primary identifier only where it has this many bytes
// once trimmed; a shorter one gives way to the secondary.
inline constexpr std::size_t kMinimumPrimaryIdBytes = 5;

}  // namespace mc
