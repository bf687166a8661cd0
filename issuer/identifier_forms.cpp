/*
 * Works backwards from the bytes of an identifier to the rules that could have composed them. Each
 * Fits function tests one rule's form and, when the bytes agree with it, fills a reading with the
 * recoverable pieces and with what was lost. ReadIdentifier runs all four tests and keeps every
 * reading that passes, since several can hold for the same bytes. CompareIdentifiers reads two
 * identifiers this way, pairs the readings of the same form and puts the differences into
 * sentences, worded as conditions when more than one reading fits.
 */
#include "issuer/identifier_forms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "text/ansi_string.h"

namespace mc {

namespace {

// The readings' words below give these in figures.
static_assert(kSerialTailLength == 10 && kLongUnitSerial == 10 && kDriveIdLength == 15 &&
              kFallbackLength == 15);
static_assert(kSecondaryDroppedDigits == std::array<char, 2>{'0', 'F'});

// The pieces of the processor identifier the fallback keeps, by position,
// e.g. "characters 5 to 9 and 21 to 24".
std::string FallbackProcessorPiecesInWords() {
  std::string words;
  for (const ProcessorIdPiece& piece : kFallbackProcessorPieces) {
    // Positions count from 1 and the end is inclusive, hence the - 1: a piece at 5 of length 5
    // gives "5 to 9", one at 21 of length 4 gives "21 to 24".
    words += (words.empty() ? "characters " : " and ") + std::to_string(piece.position) + " to " +
             std::to_string(piece.position + piece.length - 1);
  }
  return words;
}

// Lower-case digits are refused, so an identifier with "ab" in its hexadecimal part fits neither
// the secondary form nor the end of the fallback.
bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsDroppedBySecondary(char c) {
  return std::find(kSecondaryDroppedDigits.begin(), kSecondaryDroppedDigits.end(), c) !=
         kSecondaryDroppedDigits.end();
}
bool AllUpperHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsUpperHex);
}

// A primary identifier was used only where its trimmed text has 5 bytes.
bool CouldBePrimary(std::string_view id) { return Trim(id).size() >= kMinimumPrimaryIdBytes; }

// Processor and adapter with one separator between them. Either side may be empty, so the
// separator alone also fits, with two empty pieces.
bool FitsSecondary(std::string_view id, IdentifierReading& reading) {
  if (std::count(id.begin(), id.end(), kSecondarySeparator) != 1) return false;
  // Exactly one separator was counted, so find cannot miss, and cut + 1 is at most the size, which
  // substr accepts.
  const std::size_t cut = id.find(kSecondarySeparator);
  const std::string_view processor = id.substr(0, cut), adapter = id.substr(cut + 1);
  // The processor has no fixed length here, only an upper bound, because removing its 0 and F
  // digits shortens it by as many as it had. One of those digits in this part rules the form out.
  const bool processorFits = processor.size() <= kProcessorIdLength &&
                             std::all_of(processor.begin(), processor.end(), [](char c) {
                               return IsUpperHex(c) && !IsDroppedBySecondary(c);
                             });
  // The adapter address is never shortened: it is there in full or not at all.
  const bool adapterFits =
      adapter.empty() || (adapter.size() == kAdapterAddressLength && AllUpperHex(adapter));
  if (!processorFits || !adapterFits) return false;
  reading.rule = MachineIdRule::kSecondary;
  reading.pieces = {
      {"P",
       processor.empty() ? "the processor identifier: empty (no CPUID, or processor 0 out of reach)"
                         : "the processor identifier (CPUID leaf 1), its 0 and F digits removed",
       std::string(processor)},
      {"A",
       adapter.empty() ? "the network adapter address: empty (no physical adapter)"
                       : "the network adapter address",
       std::string(adapter)},
  };
  // An empty processor part had no digits to lose, so lost stays empty for it.
  if (!processor.empty()) {
    reading.lost = {
        "the processor identifier's 0 and F digits, and with them where each of its "
        "four registers begins"};
  }
  return true;
}

// A unit serial number of at least 10 characters that stands alone. Shorter ones are left to
// FitsFallback, whose unit part stops at 9, so the two tests meet at kLongUnitSerial without
// overlapping there. The text must already be as the composition leaves it: trimmed, and without
// the dropped character.
bool FitsUnitSerial(std::string_view id, IdentifierReading& reading) {
  if (id.size() < kLongUnitSerial || id.find(kUnitSerialDropped) != std::string_view::npos ||
      Trim(id) != id) {
    return false;
  }
  reading.rule = MachineIdRule::kUnitSerial;
  reading.pieces = {
      {"U", "the drive's unit serial number (SCSI page 0x80), trimmed", std::string(id)}};
  reading.lost = {"the spaces of the unit serial number"};
  return true;
}

// The serial number's tail followed by the model's head, at most 15 bytes together. A first byte
// that trimming removes rules the form out, because whichever part comes first was trimmed.
bool FitsDrive(std::string_view id, IdentifierReading& reading) {
  if (id.empty() || id.size() > kDriveIdLength || IsTrimmedByte(id.front()) ||
      !CouldBePrimary(id)) {
    return false;
  }
  // Some place where the serial's part (its trimmed tail, at most 10) can
  // end and the model's (its trimmed head, filling the room) begin.
  bool fits = false;
  // Tries each length k of the serial part, 0 to 10, until one is possible. An identifier of 15
  // bytes passes at k = 0, where the model has 15 bytes and fills its room, so even a trailing
  // trimmed byte is accepted as the place of the cut. With 6 bytes ending in such a byte every k
  // fails: the model is short of its room and must end trimmed, and at k = 6 the serial would end
  // in it.
  for (std::size_t k = 0; k <= std::min(kSerialTailLength, id.size()) && !fits; ++k) {
    const std::string_view serial = id.substr(0, k), model = id.substr(k);
    if (!serial.empty() && IsTrimmedByte(serial.back())) continue;
    if (!model.empty() && IsTrimmedByte(model.front())) continue;
    // A model shorter than its room came whole, so it ends as trimmed.
    if (!model.empty() && model.size() < kDriveIdLength - k && IsTrimmedByte(model.back()))
      continue;
    fits = true;
  }
  if (!fits) return false;
  // The model fills the room the serial leaves, so nearly every place
  // between them fits: the two are given as one piece.
  reading.rule = MachineIdRule::kDrive;
  reading.pieces = {{"S+M",
                     "the drive's serial number (its last 10 characters at most), then its model "
                     "(its first characters); where one ends is not recorded",
                     std::string(id)}};
  reading.lost = {"the serial number before its last 10 characters, if it had more",
                  "the model beyond the 15th character of the identifier",
                  "the spaces around the serial number and the model"};
  return true;
}

// A unit serial number of under 10 characters, then the adapter and the processor fragment, all
// cut at 15 bytes. Collects every length r of the unit part that leaves a possible rest.
bool FitsFallback(std::string_view id, IdentifierReading& reading) {
  if (id.size() > kFallbackLength || !CouldBePrimary(id)) return false;
  std::vector<std::size_t> splits;
  // For "XYZ0123456789AB" (15 bytes) r = 0 to 2 leave a rest with X, Y or Z in it, which is not
  // hexadecimal. From r = 3 to 9 the rest is, so several splits remain and the pieces cannot be
  // told apart.
  for (std::size_t r = 0; r < kLongUnitSerial && r <= id.size(); ++r) {
    const std::string_view unit = id.substr(0, r), rest = id.substr(r);
    if (!unit.empty() && (IsTrimmedByte(unit.front()) || IsTrimmedByte(unit.back()) ||
                          unit.find(kUnitSerialDropped) != std::string_view::npos)) {
      continue;
    }
    if (!AllUpperHex(rest)) continue;
    // Not cut at 15: the rest is the adapter, the fragment, both or none.
    const bool whole = rest.size() == 0 || rest.size() == kAdapterAddressLength ||
                       rest.size() == kFallbackProcessorLength;
    if (id.size() < kFallbackLength && !whole) continue;
    splits.push_back(r);
  }
  if (splits.empty()) return false;
  reading.rule = MachineIdRule::kFallback;
  // The parts are named one by one only if there is a single split and the identifier is under 15
  // bytes. At 15 the rest may have been cut, so even a single split does not show what it holds.
  if (splits.size() == 1 && id.size() < kFallbackLength) {
    const std::size_t r = splits.front();
    const std::string_view rest = id.substr(r);
    // This piece is given even when r is 0; its value is then empty. An empty rest adds no piece
    // after it.
    reading.pieces.push_back({"U",
                              "the start of the drive's unit serial number (under 10 characters)",
                              std::string(id.substr(0, r))});
    if (rest.size() == kAdapterAddressLength) {
      reading.pieces.push_back({"A", "the network adapter address", std::string(rest)});
    } else if (rest.size() == kFallbackProcessorLength) {
      reading.pieces.push_back({"P",
                                FallbackProcessorPiecesInWords() + " of the processor identifier",
                                std::string(rest)});
    }
  } else {
    reading.pieces = {{"U+A+P",
                       "the drive's unit serial number (under 10 characters), then the network "
                       "adapter address, then " +
                           FallbackProcessorPiecesInWords() +
                           " of the processor identifier, cut at 15; where one ends is not "
                           "recorded",
                       std::string(id)}};
  }
  reading.lost = {"everything past the 15th character", "the rest of the processor identifier"};
  return true;
}

// Gives an empty string for a piece that is absent. FitsSecondary adds both P and A each time, so
// in a secondary reading an empty result means that the source itself was empty.
std::string PieceValue(const IdentifierReading& reading, std::string_view sources) {
  for (const IdentifierPiece& piece : reading.pieces) {
    if (piece.sources == sources) return piece.value;
  }
  return {};
}

}  // namespace

namespace {

// Indexed by the numeric value of MachineIdRule, so the order here must follow the enum. An entry
// too many does not compile, but one too few leaves an empty description without an error.
constexpr std::array<std::string_view, kRuleCount> kFormDescriptions = {
    "the drive's serial number and model (S, M)",
    "the drive's unit serial number (U)",
    "the adapter-and-processor fallback (U, A, P), for a drive that gave too little",
    "the secondary form, processor and adapter (P, A): 特殊处理, or a primary too short",
};

}  // namespace

std::string_view FormDescription(MachineIdRule rule) {
  return kFormDescriptions[static_cast<std::size_t>(rule)];
}

std::vector<IdentifierReading> ReadIdentifier(std::string_view identifier) {
  std::vector<IdentifierReading> readings;
  // The order of the tests is the order of the readings. Each test gets a new reading, and one
  // that fails is dropped with it.
  for (const auto fits : {FitsDrive, FitsUnitSerial, FitsFallback, FitsSecondary}) {
    IdentifierReading reading;
    if (fits(identifier, reading)) readings.push_back(std::move(reading));
  }
  return readings;
}

namespace {

// What changed between two readings of the same form.
std::vector<std::string> SameFormFindings(const IdentifierReading& a, const IdentifierReading& b) {
  // Both readings must be of the same rule: only a's is looked at.
  switch (a.rule) {
    case MachineIdRule::kSecondary:
      // Only this form keeps its sources apart, so only here can each be compared by itself. P is
      // compared as it stands in the identifier, with its 0 and F digits gone.
      return {PieceValue(a, "A") == PieceValue(b, "A")
                  ? "the network adapter is the same"
                  : "the network adapter changed (" + PieceValue(a, "A") + " to " +
                        PieceValue(b, "A") + ")",
              PieceValue(a, "P") == PieceValue(b, "P") ? "the processor is the same"
                                                       : "the processor changed"};
    case MachineIdRule::kUnitSerial:
      return {
          "the drive's unit serial number changed: another drive is drive 0, or the drive "
          "reports its serial otherwise"};
    case MachineIdRule::kDrive:
      return {"the drive's serial number or model changed: another drive is drive 0"};
    case MachineIdRule::kFallback:
      return {
          "the drive's unit serial, the network adapter or the processor changed; the "
          "fallback does not record which part is which"};
  }
  return {};
}

// Joins the descriptions with " or "; no readings at all gives a phrase of its own, so the
// sentence built around it stays whole.
std::string FormsText(const std::vector<IdentifierReading>& readings) {
  std::string text;
  for (const IdentifierReading& reading : readings) {
    text += (text.empty() ? "" : " or ") + std::string(FormDescription(reading.rule));
  }
  return text.empty() ? std::string("no form this tool makes") : text;
}

bool HasForm(const std::vector<IdentifierReading>& readings, MachineIdRule rule) {
  return std::any_of(readings.begin(), readings.end(),
                     [rule](const IdentifierReading& r) { return r.rule == rule; });
}

}  // namespace

std::vector<std::string> CompareIdentifiers(std::string_view before, std::string_view after) {
  if (before == after) return {"the machine identifier is the same"};
  const std::vector<IdentifierReading> was = ReadIdentifier(before), is = ReadIdentifier(after);
  // The pointers lead into was and is, which must stay unchanged while same is in use. A rule
  // gives at most one reading on each side, so it gives at most one pair.
  std::vector<std::pair<const IdentifierReading*, const IdentifierReading*>> same;
  for (const IdentifierReading& a : was) {
    for (const IdentifierReading& b : is) {
      if (a.rule == b.rule) same.emplace_back(&a, &b);
    }
  }
  const bool oneReading = was.size() == 1 && is.size() == 1;
  if (oneReading && same.size() == 1) return SameFormFindings(*same[0].first, *same[0].second);

  // Several readings fit: each is given, none is picked.
  std::vector<std::string> findings;
  if (!oneReading) {
    findings.push_back(
        "the identifiers fit more than one form, and the composition does not "
        "record which it used; each reading follows");
  }
  // With several readings every pair becomes a condition ("if both are ..."), since nothing shows
  // which form was used.
  for (const auto& [a, b] : same) {
    for (const std::string& finding : SameFormFindings(*a, *b)) {
      findings.push_back("if both are " + std::string(FormDescription(a->rule)) + ": " + finding);
    }
  }
  // With each rule at most once a side, equal sizes and as many pairs as readings mean the same
  // set of forms. Drive and fallback against drive alone differ in size; drive and unit serial
  // against drive and fallback have equal sizes but only one pair, so they differ too.
  const bool formsDiffer = was.size() != is.size() || same.size() != was.size();
  if (formsDiffer) {
    // "or" joins this to the conditional findings above it; without a pair the change of form is
    // stated outright.
    findings.push_back(std::string(same.empty() ? "" : "or ") +
                       "the identifier's form changed: it was " + FormsText(was) + ", it is " +
                       FormsText(is));
    if (HasForm(was, MachineIdRule::kSecondary) != HasForm(is, MachineIdRule::kSecondary)) {
      findings.push_back(
          "a change to or from the secondary form: one of the codes was made with "
          "特殊处理 checked, or from a drive that gave too little");
    }
  }
  return findings;
}

}  // namespace mc
