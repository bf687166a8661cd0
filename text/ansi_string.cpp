/*
 * Trims, cuts and filters strings byte by byte, with no regard to character boundaries. Each
 * function returns a new string and leaves its input untouched.
 */
#include "text/ansi_string.h"

#include <algorithm>
#include <iterator>

namespace mc {

// Without the cast, bytes from 0x80 up would be negative where char is signed and would be
// trimmed.
bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string Trim(std::string_view text) {
  auto first = std::find_if_not(text.begin(), text.end(), IsTrimmedByte);
  auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmedByte).base();
  // In a text of trimmed bytes alone, first is the end and last the beginning; the comparison
  // keeps that reversed range from being copied.
  return first < last ? std::string(first, last) : std::string();
}

std::string CopyChars(std::string_view text, long long position, long long count) {
  if (position < 1) position = 1;
  const auto start = static_cast<unsigned long long>(position - 1);
  if (count < 1 || start >= text.size()) return {};
  // substr shortens a count that reaches past the end.
  return std::string(text.substr(start, static_cast<std::size_t>(count)));
}

std::string RightChars(std::string_view text, std::size_t count) {
  // Also keeps the subtraction below from wrapping round.
  if (count >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

std::string RemoveAll(std::string_view text, char removed) {
  std::string result;
  result.reserve(text.size());
  std::copy_if(text.begin(), text.end(), std::back_inserter(result),
               [removed](char c) { return c != removed; });
  return result;
}

}  // namespace mc
