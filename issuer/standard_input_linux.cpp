#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <ios>
#include <string>

#include "issuer/standard_input.h"

namespace mc {

namespace {

class StandardInput : public std::streambuf {
 protected:
  int_type underflow() override {
    for (;;) {
      const ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (got > 0) {
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
      }
      if (got == 0) return traits_type::eof();
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd readable{STDIN_FILENO, POLLIN, 0};
        if (poll(&readable, 1, -1) >= 0 || errno == EINTR) continue;
      }
      throw std::ios_base::failure(std::string("standard input could not be read: ") +
                                   strerror(errno));
    }
  }

 private:
  char buffer_[65536];
};

}  // namespace

std::unique_ptr<std::streambuf> StandardInputBuffer() { return std::make_unique<StandardInput>(); }

}  // namespace mc
