#include "issuer/decoded_code.h"

#include "machinecode/decrypt.h"

namespace mc {

std::string WithoutWhiteSpace(std::string_view text) {
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0", kIdeographicSpace = "\xE3\x80\x80";
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(kNoBreakSpace)) {
      i += kNoBreakSpace.size() - 1;
    } else if (rest.starts_with(kIdeographicSpace)) {
      i += kIdeographicSpace.size() - 1;
    } else if (std::string_view(" \t\r\n\v\f").find(text[i]) == std::string_view::npos) {
      kept += text[i];
    }
  }
  return kept;
}

DecodedMachineCode DecodeMachineCode(std::string_view code, std::uint16_t key) {
  const std::string text = DecodeAndUnscramble(code, key);
  const std::size_t separator = text.find("#*");
  if (separator == std::string::npos) {
    throw MachineCodeFormatError("the decoded text holds no \"#*\" separator (wrong key?)", 0);
  }
  return {text.substr(0, separator), text.substr(separator + 2)};
}

}  // namespace mc
