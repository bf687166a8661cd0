// The key file through POSIX calls: the new file is made with mode 0600 by
// the call that creates it, and the checks on reading are made on the file
// that was opened, not on a path that may change meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "issuer/key_file.h"

namespace mc {

namespace {

constexpr std::size_t kLargestKeyFile = 64 * 1024;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string SystemReason(int error) { return std::strerror(error); }

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

bool WriteAll(int file, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t step = ::write(file, content.data() + written, content.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      if (step == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(step);
  }
  return true;
}

}  // namespace

bool WriteNewKeyFile(const std::string& path, const std::string& content, std::string& error) {
  // O_EXCL with O_CREAT fails on anything already there, a link (even one
  // that points nowhere), a pipe or a device included; 0600 is the mode it
  // is born with, which no umask widens.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) {
    const int reason = errno;
    error = reason == EEXIST ? "the key file " + Quoted(path) +
                                   " already exists (or a link of that name): a key file is never replaced"
                             : "cannot create the key file " + Quoted(path) + ": " + SystemReason(reason);
    return false;
  }
  const char* step = "set the mode of";
  bool done = ::fchmod(file, 0600) == 0;
  if (done) {
    step = "write";
    done = WriteAll(file, content);
  }
  if (done) {
    step = "write";
    done = ::fsync(file) == 0;
  }
  int reason = errno;
  if (::close(file) != 0 && done) {
    done = false;
    reason = errno;
  }
  if (!done) {
    ::unlink(path.c_str());
    error = std::string("cannot ") + step + " the key file " + Quoted(path) + ": " + SystemReason(reason) +
            " (the unfinished file is removed)";
  }
  return done;
}

std::optional<std::string> ReadKeyFile(const std::string& path, std::string& error) {
  // O_NONBLOCK: opening a pipe waits for a writer otherwise; the checks
  // below refuse it at once.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) {
    error = "cannot open the key file " + Quoted(path) + ": " + SystemReason(errno);
    return std::nullopt;
  }
  struct Closer {
    int file;
    ~Closer() { ::close(file); }
  } closer{file};
  struct stat status {};
  if (::fstat(file, &status) != 0) {
    error = "cannot read the key file " + Quoted(path) + ": " + SystemReason(errno);
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "the key file " + Quoted(path) + " is " + KindOf(status.st_mode) + ", not a regular file";
    return std::nullopt;
  }
  if ((status.st_mode & 077) != 0) {
    error = "the key file " + Quoted(path) + " has mode " + ModeText(status.st_mode) +
            ": others than its owner may read or change it. Narrow it with: chmod 600 " + Quoted(path);
    return std::nullopt;
  }
  const std::string tooLarge = "the key file " + Quoted(path) + " is larger than a key file is (" +
                               std::to_string(kLargestKeyFile) + " bytes at most)";
  if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > kLargestKeyFile) {
    error = tooLarge;
    return std::nullopt;
  }
  // One byte more than the limit tells a file that grew since.
  std::string content(kLargestKeyFile + 1, '\0');
  std::size_t held = 0;
  while (held < content.size()) {
    const ssize_t step = ::read(file, content.data() + held, content.size() - held);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) {
      error = "cannot read the key file " + Quoted(path) + ": " + SystemReason(errno);
      return std::nullopt;
    }
    if (step == 0) break;
    held += static_cast<std::size_t>(step);
  }
  if (held > kLargestKeyFile) {
    error = tooLarge;
    return std::nullopt;
  }
  content.resize(held);
  return content;
}

}  // namespace mc
