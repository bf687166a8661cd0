// Random bytes for the UUIDs on Linux: getrandom, and /dev/urandom where
// the call is missing (an old kernel: ENOSYS) or refused (a seccomp
// filter: EPERM). Each is tried a bounded number of times, so a source
// that never answers ends in a failure instead of a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mc {

struct RandomSource {
  // As getrandom(2) without flags: the bytes written, or -1 with errno set.
  std::function<long(std::uint8_t* bytes, std::size_t count)> getRandom;
  std::string urandomPath = "/dev/urandom";
};

// The running system's.
const RandomSource& SystemRandomSource();

// Fills `count` bytes; false when neither way gives them all.
bool RandomBytes(std::uint8_t* bytes, std::size_t count,
                 const RandomSource& source = SystemRandomSource());

}  // namespace mc
