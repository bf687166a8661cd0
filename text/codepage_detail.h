// Helpers shared by the two code page backends.
#pragma once

#include <cstddef>
#include <string>

namespace mc::codepage_detail {

// Length of the UTF-8 sequence that starts with `lead`, 0 if none does.
std::size_t Utf8SequenceLength(unsigned char lead);
// "0x4A".
std::string HexByte(unsigned char byte);

}  // namespace mc::codepage_detail
