// Helpers shared by the two code page backends, so that both find the same
// faults and word them alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace mc::codepage_detail {

// Length of the UTF-8 sequence that starts with `lead`, 0 if none does.
std::size_t Utf8SequenceLength(unsigned char lead);
// The index of the first UTF-16 unit that is a surrogate without its
// partner, or npos.
std::size_t FirstUnpairedSurrogate(std::u16string_view utf16);

// The conversion errors, each with the offset in the input it is about.
TextConversionError InvalidUtf8Byte(unsigned char byte, std::size_t offset);
TextConversionError UnrepresentableCharacter(const std::string& character, char32_t codePoint,
                                             std::size_t offset);
TextConversionError NotACodePageCharacter(unsigned char byte, std::size_t offset);
TextConversionError UnpairedSurrogate(std::size_t index);

}  // namespace mc::codepage_detail
