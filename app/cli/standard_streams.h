// What machinecode needs of its standard streams beyond the C++ streams.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace mc {

// Whether colour escapes are wanted on a terminal: NO_COLOR unset or empty
// (no-color.org) and TERM other than "dumb". Null for an unset variable.
constexpr bool ColoursWanted(const char* noColor, const char* term) {
  return (noColor == nullptr || *noColor == '\0') &&
         (term == nullptr || std::string_view(term) != "dumb");
}

// Whether the QR picture on standard error may have colour escapes:
// standard error is a terminal that takes them, and ColoursWanted.
bool StandardErrorTakesColours();

// A file descriptor read as a stream (Linux). Where the descriptor is
// non-blocking, a read that finds nothing yet waits for input: std::cin
// would take that for the end of the input and cut a name short.
class DescriptorInputBuffer final : public std::streambuf {
 public:
  explicit DescriptorInputBuffer(int descriptor) : descriptor_(descriptor) {}

 protected:
  int_type underflow() override;

 private:
  int descriptor_;
  char buffer_[1 << 16];
};

}  // namespace mc
