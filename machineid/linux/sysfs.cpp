#include "machineid/linux/sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace mc::linux_fs {

namespace fs = std::filesystem;

namespace {

// Thunderbolt networking links and the devices of a Thunderbolt fabric hang
// below the host controller's "domain0", "domain1", ...
bool IsThunderboltDomain(std::string_view component) {
  constexpr std::string_view kPrefix = "domain";
  if (component.size() <= kPrefix.size() || component.substr(0, kPrefix.size()) != kPrefix) {
    return false;
  }
  return std::all_of(component.begin() + kPrefix.size(), component.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// `path` lies strictly inside directory `root`.
bool IsBelow(const std::string& path, const std::string& root) {
  return path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

bool IsHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  });
}

// The hexadecimal domain before the first colon of a PCI name, at least
// four digits; the rest of the name after it.
std::optional<std::string_view> AfterPciDomain(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon < 4 || !IsHexDigits(name.substr(0, colon))) {
    return std::nullopt;
  }
  return name.substr(colon + 1);
}

// "0000:00:1f.2" (domain, bus, device, function) or "pci0000:00" (a host
// bridge's domain and bus), as the kernel names PCI devices.
bool IsPciName(std::string_view name) {
  const bool bridge = name.starts_with("pci");
  const std::optional<std::string_view> rest = AfterPciDomain(bridge ? name.substr(3) : name);
  if (!rest) return false;
  if (bridge) return rest->size() == 2 && IsHexDigits(*rest);
  // "00:1f.2"
  return rest->size() == 7 && IsHexDigits(rest->substr(0, 2)) && (*rest)[2] == ':' &&
         IsHexDigits(rest->substr(3, 2)) && (*rest)[5] == '.' && (*rest)[6] >= '0' &&
         (*rest)[6] <= '7';
}

}  // namespace

// With read(2) rather than a stream: a sysfs attribute can fail its read
// (EIO from a device that refuses the page behind it, EISDIR for a path
// that turns out a directory), and libstdc++'s file streams throw from
// inside their iterators then instead of reporting it. Opened without
// blocking, so that a FIFO in the attribute's place is turned away rather
// than waited on for a writer.
std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string content;
  char chunk[4096];
  // One byte past the bound tells a value that is too long from one that
  // fills it exactly.
  while (content.size() <= maxBytes) {
    const std::size_t want = std::min(sizeof chunk, maxBytes + 1 - content.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got > 0) {
      content.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  if (content.size() > maxBytes) return std::nullopt;
  return content;
}

std::optional<std::string> ReadLine(const std::string& path) {
  std::optional<std::string> content = ReadFile(path);
  if (!content) return std::nullopt;
  const std::size_t end = content->find('\n');
  if (end != std::string::npos) content->erase(end);
  return content;
}

std::optional<long long> ReadNumber(const std::string& path) {
  const std::optional<std::string> line = ReadLine(path);
  if (!line || line->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(line->c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error)) && !error;
}

std::optional<std::string> ResolvePath(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved.string();
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }
std::string DirName(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string BusOrderKey(const std::string& devicePath) {
  std::string key;
  std::size_t start = 0;
  while (start <= devicePath.size()) {
    const std::size_t slash = std::min(devicePath.find('/', start), devicePath.size());
    const std::string_view name = std::string_view(devicePath).substr(start, slash - start);
    if (IsPciName(name)) {
      key += name;
    } else {
      for (std::size_t i = 0; i < name.size();) {
        if (name[i] < '0' || name[i] > '9') {
          key += name[i++];
          continue;
        }
        std::size_t end = i;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
        std::string_view digits = name.substr(i, end - i);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        // The count of digits first: a longer number is the larger one.
        key += static_cast<char>(std::min<std::size_t>(digits.size(), 0x7F));
        key += digits;
        i = end;
      }
    }
    if (slash == devicePath.size()) break;
    key += '/';
    start = slash + 1;
  }
  return key;
}

bool IsUsbDevicePath(const std::string& devicePath) {
  return devicePath.find("/usb") != std::string::npos;
}

bool IsExternalDevicePath(const Roots& roots, const std::string& devicePath) {
  if (IsUsbDevicePath(devicePath)) return true;
  // Device paths are canonical, so the root they are compared with must be too.
  const std::string devices = roots.sys + "/devices";
  const std::string devicesRoot = ResolvePath(devices).value_or(devices);
  // The kernel marks only the devices below an external-facing port removable,
  // so a device counts when it or any bridge above it says so; the walk stops
  // at the devices root, above which nothing describes a device.
  for (std::string dir = devicePath; IsBelow(dir, devicesRoot); dir = DirName(dir)) {
    if (IsThunderboltDomain(BaseName(dir))) return true;
    if (ReadLine(dir + "/removable") == "removable") return true;
  }
  return false;
}

}  // namespace mc::linux_fs
