#include "issuer/standard_input.h"

namespace mc {

// The console and pipes block on Windows: std::cin serves.
std::unique_ptr<std::streambuf> StandardInputBuffer() { return nullptr; }

}  // namespace mc
