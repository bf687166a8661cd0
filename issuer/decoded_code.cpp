/*
 * Turns a machine code back into identifier and name, and tells whether a name's bytes are ones
 * the customer's tool could have put there. Decoding and judging are separate: DecodeMachineCode
 * returns a damaged name without complaint, and NameDamage has to be asked about it. NameDamage
 * walks the name with ReadCharacter, which looks each character up in one table, built from the
 * code page converter on first use and shared from then on.
 */
#include "issuer/decoded_code.h"

#include <array>

#include "machinecode/code_text.h"
#include "machinecode/decrypt.h"
#include "text/codepage.h"
#include "text/hex.h"

namespace mc {

DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key) {
  // The split works on the unscrambled text: "AB#*Name#*x" gives the identifier "AB" and the name
  // "Name#*x", since a later "#*" stays in the name.
  const std::string text = DecodeAndUnscramble(code, key);
  const std::size_t separator = FirstSeparatorPlace(text);
  if (separator == std::string::npos) throw MachineCodeFormatError(std::string(kNoSeparator), 0);
  return {std::string(IdentifierBefore(text, separator)), std::string(NameAfter(text, separator))};
}

namespace {

// Every one- and two-byte sequence of the code page, asked of the
// converter once: which are characters and which of those are controls.
class CodePageTable {
 public:
  CodePageTable() {
    for (unsigned first = 0; first < 256; ++first) {
      single_[first] = Classify(std::string(1, static_cast<char>(first)));
      // A byte that is a character by itself starts no pair, so its row in pair_ stays kNone and
      // Read never looks there.
      if (single_[first] != kNone) continue;
      for (unsigned second = 0; second < 256; ++second) {
        const std::string pair{static_cast<char>(first), static_cast<char>(second)};
        // The pair 0x81 0x40 has the index 0x8140, that is 129 * 256 + 64 = 33088.
        pair_[first * 256 + second] = Classify(pair);
        if (pair_[first * 256 + second] != kNone) lead_[first] = true;
      }
    }
  }

  CharacterAt Read(std::string_view text) const {
    const auto first = static_cast<unsigned char>(text[0]);
    if (single_[first] != kNone) return {Kind(single_[first]), 1};
    // With one byte left there is no pair to look up; lead_ tells a character cut in half from a
    // byte that could start none.
    if (text.size() < 2)
      return {lead_[first] ? CharacterKind::kLeadOnly : CharacterKind::kNoCharacter, 1};
    const unsigned char kind = pair_[first * 256 + static_cast<unsigned char>(text[1])];
    // Takes one byte although two were looked at, so a caller that goes on reads the second byte
    // afresh.
    if (kind == kNone) return {CharacterKind::kNoCharacter, 1};
    return {Kind(kind), 2};
  }

 private:
  static constexpr unsigned char kNone = 0, kPlain = 1, kControl = 2;

  static unsigned char Classify(const std::string& bytes) {
    std::string utf8;
    try {
      utf8 = AnsiToUtf8(bytes);
    } catch (const TextConversionError&) {
      return kNone;
    }
    if (utf8.size() != 1 && utf8.size() != 2 && utf8.size() != 3 && utf8.size() != 4) return kNone;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const bool c0 = utf8.size() == 1 && (lead < 0x20 || lead == 0x7F);
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8; C2 A0, the no-break space, already counts as
    // plain.
    const bool c1 = utf8.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(utf8[1]) < 0xA0;
    return c0 || c1 ? kControl : kPlain;
  }
  // Needs a value other than kNone, which would come out as kCharacter; Read sorts it out before
  // both calls.
  static CharacterKind Kind(unsigned char kind) {
    return kind == kControl ? CharacterKind::kControl : CharacterKind::kCharacter;
  }

  std::array<unsigned char, 256> single_{};
  std::array<bool, 256> lead_{};
  std::array<unsigned char, 65536> pair_{};
};

const CodePageTable& Table() {
  // Built once, at the first call. If the constructor throws, the next call tries again.
  static const CodePageTable table;
  return table;
}

}  // namespace

CharacterAt ReadCharacter(std::string_view text) { return Table().Read(text); }

std::string NameDamage(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const CharacterAt at = ReadCharacter(name.substr(i));
    // Counts from 1: after a one-byte and a two-byte character i is 3, and a fault there is
    // reported at byte 4.
    const std::string where = " at byte " + std::to_string(i + 1) + " of the name";
    switch (at.kind) {
      case CharacterKind::kCharacter: break;
      case CharacterKind::kControl:
        return "the control character 0x" + HexDigits(static_cast<unsigned char>(name[i]), 2) +
               where;
      case CharacterKind::kNoCharacter:
        return "the byte 0x" + HexDigits(static_cast<unsigned char>(name[i]), 2) + where +
               " is no character of code page 936";
      case CharacterKind::kLeadOnly: return "the name ends in half a character";
    }
    i += at.size;
  }
  // Has to stand before the test for spaces, because front() and back() need a name that is not
  // empty.
  if (name.size() < kMinimumNameBytes) {
    return "the name has fewer than " + std::to_string(kMinimumNameBytes) + " bytes";
  }
  if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a space";
  if (name.size() > kMaximumNameBytes) {
    return "the name is longer than " + std::to_string(kMaximumNameBytes) + " bytes";
  }
  return "";
}

}  // namespace mc
