/*
 * Works on descriptors 0 to 2 through POSIX calls and turns the arguments into UTF-8. A number
 * left free would go to the next file opened, so HoldStandardDescriptors and
 * CloseStandardDescriptor both fill it with the null device. The first must therefore run before
 * other files are opened.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "text/standard_streams_detail.h"

namespace mc::standard_streams_detail {

namespace {

// Opens the null device onto `descriptor`, which is free: open() takes
// the lowest free one, but dup2 makes sure.
void HoldOnNullDevice(int descriptor) {
  const int null = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (null < 0 || null == descriptor) return;
  dup2(null, descriptor);
  close(null);
}

}  // namespace

std::array<bool, 3> HoldStandardDescriptors() {
  std::array<bool, 3> closed{};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    closed[descriptor] = fcntl(descriptor, F_GETFD) < 0 && errno == EBADF;
    if (closed[descriptor]) HoldOnNullDevice(descriptor);
  }
  return closed;
}

long ReadStandardInput(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // On a non-blocking input, sleeps until there is something to read instead of spinning; the
      // next read() decides the outcome.
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      poll(&wait, 1, -1);
      continue;
    }
    return -1;
  }
}

int CloseStandardDescriptor(int descriptor) {
  // Keeps errno before HoldOnNullDevice can overwrite it.
  const int error = close(descriptor) == 0 ? 0 : errno;
  HoldOnNullDevice(descriptor);
  // Linux has already freed the descriptor when close() reports EINTR, so that counts as closed.
  return error == EINTR ? 0 : error;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv, const LocaleCharset& charset) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(LocaleToUtf8(charset, argv[i]));
  return arguments;
}

}  // namespace mc::standard_streams_detail
