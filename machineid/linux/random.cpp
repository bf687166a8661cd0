/*
 * Fills a buffer with random bytes, first through the source's getRandom function and then, if
 * that does not deliver everything, from the device path. Both ways advance through the buffer
 * over short answers and succeed when no bytes remain.
 */
#include "machineid/linux/random.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace mc {

namespace {

// Interruptions and short answers are retried this often, no more.
constexpr int kAttempts = 16;

bool FromGetRandom(std::uint8_t* bytes, std::size_t count, const RandomSource& source) {
  for (int attempt = 0; count > 0 && attempt < kAttempts; ++attempt) {
    const long got = source.getRandom(bytes, count);
    if (got < 0 && errno != EINTR) return false;
    // An interruption or an empty answer uses up an attempt without moving the position.
    if (got <= 0) continue;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return count == 0;
}

bool FromDevice(std::uint8_t* bytes, std::size_t count, const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  for (int attempt = 0; count > 0 && attempt < kAttempts; ++attempt) {
    const ssize_t got = read(fd, bytes, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error, or the end of a file that is not the device
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  close(fd);
  return count == 0;
}

}  // namespace

const RandomSource& SystemRandomSource() {
  static const RandomSource source{[](std::uint8_t* bytes, std::size_t count) -> long {
    return getrandom(bytes, count, 0);
  }};
  return source;
}

bool RandomBytes(std::uint8_t* bytes, std::size_t count, const RandomSource& source) {
  if (source.getRandom && FromGetRandom(bytes, count, source)) return true;
  // Starts again at the first byte, so whatever a failed getRandom left in the buffer is
  // overwritten and not counted.
  return FromDevice(bytes, count, source.urandomPath);
}

}  // namespace mc
