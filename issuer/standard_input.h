// Standard input as the decoder reads it: what has arrived is handed on at
// once (a code at a terminal is decoded before the input ends), and input
// that was left non-blocking (O_NONBLOCK, inherited from a shell) is waited
// for rather than taken as its end.
#pragma once

#include <memory>
#include <streambuf>

namespace mc {

// A buffer over standard input, or null where the standard one serves.
// A failed read throws std::ios_base::failure naming the reason.
std::unique_ptr<std::streambuf> StandardInputBuffer();

}  // namespace mc
