/*
 * Decides on colours from isatty and the environment, and refills the input buffer with read,
 * waiting in poll when a non-blocking descriptor has nothing yet.
 */
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "app/cli/standard_streams.h"

namespace mc {

bool StandardErrorTakesColours() {
  return isatty(STDERR_FILENO) != 0 && ColoursWanted(std::getenv("NO_COLOR"), std::getenv("TERM"));
}

DescriptorInputBuffer::int_type DescriptorInputBuffer::underflow() {
  for (;;) {
    const ssize_t count = read(descriptor_, buffer_, sizeof buffer_);
    if (count > 0) {
      setg(buffer_, buffer_, buffer_ + count);
      // to_int_type turns the byte 0xFF into 255; a plain signed char would give -1, the end of
      // input.
      return traits_type::to_int_type(buffer_[0]);
    }
    if (count == 0) return traits_type::eof();
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return traits_type::eof();
    pollfd wanted{descriptor_, POLLIN, 0};
    if (poll(&wanted, 1, -1) < 0 && errno != EINTR) return traits_type::eof();
  }
}

}  // namespace mc
