#include "issuer/decoded_code.h"

#include "machinecode/decrypt.h"

namespace mc {

DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key) {
  const std::string text = DecodeAndUnscramble(code, key);
  const std::size_t separator = text.find("#*");
  if (separator == std::string::npos) {
    throw MachineCodeFormatError("the decoded text holds no \"#*\" separator (wrong key?)", 0);
  }
  return {text.substr(0, separator), text.substr(separator + 2)};
}

}  // namespace mc
