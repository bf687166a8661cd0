// The vendor's view of a machine code: the identifier and the name that
// the customer's tool put into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machinecode/code_text.h"

namespace mc {

struct DecodedMachineCode {
  std::string identifier;  // ANSI code page bytes, as composed
  std::string name;        // ANSI code page bytes, all after the first "#*"
};

// The longest identifier any form makes (a unit serial number, 188 bytes,
// is the longest), with room to spare; a "#*" further in cannot end one.
inline constexpr std::size_t kLongestIdentifier = 256;
// The longest code the decoder reads: a name of kMaximumNameBytes
// (code_text.h) and the longest identifier make about 1.4 M characters; a
// longer text is refused before it is held in memory.
inline constexpr std::size_t kLongestCode = 2 * kMaximumNameBytes;

// Why a decoded text is no machine code's: it holds no separator.
inline constexpr std::string_view kNoSeparator =
    "the decoded text holds no \"#*\" separator (wrong key?)";

// Decodes and unscrambles `code` and splits it at the first "#*". Throws
// MachineCodeFormatError for a malformed code or one without "#*".
DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key);

// What one character of code page 936 text is, by its bytes.
enum class CharacterKind {
  kCharacter,    // a character the customer's tool puts into a name
  kControl,      // a control character (C0, DEL, C1), which it refuses
  kNoCharacter,  // bytes that are no character of the code page
  kLeadOnly,     // a lead byte with nothing after it: a character cut in half
};

// The kind of the character that starts `text` (not empty), and how many
// bytes it takes (1 or 2).
struct CharacterAt {
  CharacterKind kind;
  std::size_t size;
};
CharacterAt ReadCharacter(std::string_view text);

// Why the customer's tool could not have made `name` (code page bytes): a
// sentence naming the first fault and its place, or empty for a name it
// could have made. A code cut short shows this way when the cut leaves
// half a character, a space at the end or fewer than 5 bytes.
std::string NameDamage(std::string_view name);

}  // namespace mc
