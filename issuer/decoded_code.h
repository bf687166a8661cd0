// The vendor's view of a machine code: the identifier and the name that
// the customer's tool put into it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mc {

struct DecodedMachineCode {
  std::string identifier;  // ANSI code page bytes, as composed
  std::string name;        // ANSI code page bytes, all after the first "#*"
};

// Decodes and unscrambles `code` and splits it at the first "#*". Throws
// MachineCodeFormatError for a malformed code or one without "#*".
DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key);

}  // namespace mc
