// The inverse of encrypt.h, for the vendor side: a machine code back to the
// text that was scrambled (identifier + "#*" + name, ANSI code page bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machinecode/encrypt.h"

namespace mc {

// A machine code that no ScrambleAndEncode could have written. `position`
// is the 0-based offset in the code where the fault lies.
class MachineCodeFormatError : public std::runtime_error {
 public:
  MachineCodeFormatError(const std::string& what, std::size_t position)
      : std::runtime_error(what), position_(position) {}
  std::size_t position() const { return position_; }

 private:
  std::size_t position_;
};

// The 6-bit value of a machine code character, or -1 for a character that
// no code holds.
int MachineCodeCharacterValue(char c);

// UnscrambleBytes(DecodeText(code), key). Throws MachineCodeFormatError.
std::string DecodeAndUnscramble(std::string_view code, std::uint16_t key);

// Undoes EncodeBytes. Rejects, in this order, a character outside the
// alphabet, a length of 4k + 1 and a short last group whose unused high
// bits are not zero.
std::string DecodeText(std::string_view code);

// Undoes ScrambleBytes: runs the same register over the scrambled bytes.
std::string UnscrambleBytes(std::string_view scrambled, std::uint16_t key);
std::string UnscrambleBytes(std::string_view scrambled, std::uint16_t key,
                            KeyStreamConstants constants);

}  // namespace mc
