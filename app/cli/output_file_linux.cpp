// output_file.h's Linux part: lstat(2) tells what the path is, mkostemp(3)
// makes the temporary file, renameat2(2) puts it in place.
#include "app/cli/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace mc {

namespace {

std::string Failure(const std::string& path, std::string_view why) {
  return path + ": " + std::string(why);
}

std::string SystemFailure(const std::string& path, int error) {
  return Failure(path, std::strerror(error));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// SIGPIPE (a FIFO whose reader has gone) and SIGXFSZ (the file size limit)
// would end the program in the middle of a write. While this lives, the
// write fails with EPIPE or EFBIG instead, and the failure is reported.
class WriteSignalsIgnored {
 public:
  WriteSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &pipe_);
    sigaction(SIGXFSZ, &ignore, &fileSize_);
  }
  ~WriteSignalsIgnored() {
    sigaction(SIGPIPE, &pipe_, nullptr);
    sigaction(SIGXFSZ, &fileSize_, nullptr);
  }
  WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
  WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

 private:
  struct sigaction pipe_ {};
  struct sigaction fileSize_ {};
};

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor that came non-blocking: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written < 0 && errno != EINTR) {
      return errno;
    } else if (written == 0) {
      return EIO;
    }
  }
  return 0;
}

// The descriptor that /dev/stdout, /dev/fd/N and their like name. They are
// written through the descriptor itself: opening them anew would truncate a
// log file that standard error appends to, and fails for a socket.
std::optional<int> DescriptorNamed(const std::string& path) {
  static constexpr std::array<std::pair<std::string_view, int>, 3> kStandardNames = {
      {{"/dev/stdin", STDIN_FILENO},
       {"/dev/stdout", STDOUT_FILENO},
       {"/dev/stderr", STDERR_FILENO}}};
  for (const auto& [name, fd] : kStandardNames) {
    if (path == name) return fd;
  }
  static constexpr std::array<std::string_view, 3> kDescriptorFolders = {
      "/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"};
  for (const std::string_view folder : kDescriptorFolders) {
    if (!path.starts_with(folder)) continue;
    const std::string_view number = std::string_view(path).substr(folder.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (error == std::errc() && end == number.data() + number.size() && !number.empty()) return fd;
  }
  return std::nullopt;
}

const char* const kIsStandardOutput = "is standard output, which holds the machine code";

std::string WriteThroughDescriptor(const std::string& path, int fd, std::string_view bytes) {
  if (fd == STDOUT_FILENO) return Failure(path, kIsStandardOutput);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return Failure(path, "descriptor " + std::to_string(fd) + " is not open");
  if ((flags & O_ACCMODE) == O_RDONLY) {
    return Failure(path, "descriptor " + std::to_string(fd) + " is not open for writing");
  }
  if (const int error = WriteAll(fd, bytes)) return SystemFailure(path, error);
  return {};
}

// The result of one way of writing: an error, or that the path turned out
// to be something else by the time it was opened (then the choice is made
// again).
struct Attempt {
  std::string error;
  bool pathChanged = false;
};

// Writes into `fd`, opened non-blocking so that a FIFO without a reader
// fails at once, and closes it.
Attempt WriteOpened(const std::string& path, int fd, std::string_view bytes) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const int error = WriteAll(fd, bytes);
  const bool closed = close(fd) == 0;
  if (error != 0) return {SystemFailure(path, error)};
  if (!closed && errno != EINTR) return {SystemFailure(path, errno)};
  return {};
}

std::string OpenFailure(const std::string& path, int error, bool throughLink) {
  switch (error) {
    case ENXIO:
      return Failure(path, "nothing reads from it (a FIFO without a reader, or a socket)");
    case ENOENT:
      return Failure(path, throughLink ? "the link leads to nothing" : std::strerror(error));
    case EACCES:
      if (throughLink) {
        return Failure(path, std::string(std::strerror(error)) +
                                 " (the rights of what the link leads to, or the system's rule "
                                 "for links in shared folders, fs.protected_symlinks)");
      }
      [[fallthrough]];
    default: return SystemFailure(path, error);
  }
}

// A symbolic link: the kernel follows it, with its own checks, and what it
// leads to is written in place. A regular file there is truncated only once
// it is known not to be a file that a standard stream writes to.
Attempt WriteThroughLink(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {OpenFailure(path, errno, true)};
  struct stat reached {};
  if (fstat(fd, &reached) != 0) {
    const int error = errno;
    close(fd);
    return {SystemFailure(path, error)};
  }
  if (S_ISBLK(reached.st_mode)) {
    close(fd);
    return {Failure(path, "leads to a disk (a block device), which takes no picture")};
  }
  if (S_ISREG(reached.st_mode)) {
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat stream {};
      if (fstat(standard, &stream) == 0 && SameFile(stream, reached)) {
        close(fd);
        if (standard == STDOUT_FILENO) return {Failure(path, kIsStandardOutput)};
        return {WriteThroughDescriptor(path, standard, bytes)};
      }
    }
    if (ftruncate(fd, 0) != 0) {
      const int error = errno;
      close(fd);
      return {SystemFailure(path, error)};
    }
  }
  return WriteOpened(path, fd, bytes);
}

// A device, FIFO or socket: opened as it is, never replaced.
Attempt WriteIntoDevice(const std::string& path, const struct stat& seen, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return {{}, true};
    return {OpenFailure(path, errno, false)};
  }
  struct stat reached {};
  if (fstat(fd, &reached) != 0 || (reached.st_mode & S_IFMT) != (seen.st_mode & S_IFMT) ||
      reached.st_rdev != seen.st_rdev) {
    close(fd);
    return {{}, true};
  }
  return WriteOpened(path, fd, bytes);
}

// Removes the temporary file `name`, if it is still the one this call made.
void RemoveOwn(const std::string& name, const struct stat& made) {
  struct stat now {};
  if (lstat(name.c_str(), &now) == 0 && SameFile(now, made)) unlink(name.c_str());
}

// Nothing, or a regular file (`old`): the bytes go to a new file beside the
// path, which then takes its name.
Attempt WriteBeside(const std::string& path, const struct stat* old, std::string_view bytes) {
  if (old != nullptr && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return {SystemFailure(path, errno)};
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                          ".machinecode-XXXXXX";
  // O_EXCL with a random name: no link or file planted there is opened.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0)
    return {Failure(path, "no file can be made in " + folder + ": " + std::strerror(errno))};
  struct stat made {};
  fstat(fd, &made);
  auto fail = [&](int error) {
    close(fd);
    RemoveOwn(temporary, made);
    return Attempt{SystemFailure(path, error)};
  };
  if (const int error = WriteAll(fd, bytes)) return fail(error);
  mode_t mode = 0;
  if (old != nullptr) {
    // The owner first: fchown clears the set-user-ID bits that fchmod sets.
    if ((old->st_uid != made.st_uid || old->st_gid != made.st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0 && geteuid() == 0) {
      return fail(errno);
    }
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) return fail(errno);
  // On the disk before the name moves, so that a crash leaves the old file
  // or the new one, not an empty one.
  if (fsync(fd) != 0 && errno != EINVAL) return fail(errno);
  if (close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    RemoveOwn(temporary, made);
    return {SystemFailure(path, error)};
  }
  auto changed = [&] {
    RemoveOwn(temporary, made);
    return Attempt{{}, true};
  };
  int moved = 0;
  if (old != nullptr) {
    struct stat now {};
    if (lstat(path.c_str(), &now) != 0 || !SameFile(now, *old)) return changed();
    moved = rename(temporary.c_str(), path.c_str());
  } else {
    // The path must still reach nothing: renameat2 will not replace what
    // another program put there meanwhile.
    moved = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EEXIST) return changed();
    if (moved != 0 && errno == EINVAL) moved = rename(temporary.c_str(), path.c_str());
  }
  if (moved != 0) {
    const int error = errno;
    RemoveOwn(temporary, made);
    return {SystemFailure(path, error)};
  }
  return {};
}

}  // namespace

std::string WriteFileSafely(const std::string& path, std::string_view bytes) {
  if (path.empty()) return "no file name given";
  const WriteSignalsIgnored quiet;
  if (const std::optional<int> fd = DescriptorNamed(path)) {
    return WriteThroughDescriptor(path, *fd, bytes);
  }
  // A path that changes kind between the look and the write is looked at
  // again; one that keeps changing is given up.
  for (int look = 0; look < 4; ++look) {
    struct stat seen {};
    Attempt attempt;
    if (lstat(path.c_str(), &seen) != 0) {
      if (errno != ENOENT) return SystemFailure(path, errno);
      attempt = WriteBeside(path, nullptr, bytes);
    } else if (S_ISLNK(seen.st_mode)) {
      attempt = WriteThroughLink(path, bytes);
    } else if (S_ISREG(seen.st_mode)) {
      attempt = WriteBeside(path, &seen, bytes);
    } else if (S_ISDIR(seen.st_mode)) {
      return Failure(path, "is a folder");
    } else if (S_ISBLK(seen.st_mode)) {
      return Failure(path, "is a disk (a block device), which takes no picture");
    } else {
      attempt = WriteIntoDevice(path, seen, bytes);
    }
    if (!attempt.pathChanged) return attempt.error;
  }
  return Failure(path, "kept changing while it was written");
}

bool ReachesStandardOutput(const std::string& path) {
  if (const std::optional<int> fd = DescriptorNamed(path)) return *fd == STDOUT_FILENO;
  struct stat output {};
  struct stat reached {};
  if (fstat(STDOUT_FILENO, &output) != 0 || stat(path.c_str(), &reached) != 0) return false;
  // A terminal or other device has more than one name: the device decides.
  if (S_ISCHR(output.st_mode) && S_ISCHR(reached.st_mode)) return output.st_rdev == reached.st_rdev;
  return SameFile(output, reached);
}

}  // namespace mc
