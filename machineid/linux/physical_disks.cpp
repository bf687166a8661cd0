#include "machineid/linux/physical_disks.h"
#include "text/hex.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

namespace mc {

namespace {

using namespace linux_fs;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 8> kVirtualPrefixes = {"loop", "ram", "zram", "dm-",
                                                              "md",   "sr",  "nbd",  "fd"};
constexpr long long kScsiTypeOptical = 5;

std::string BlockDir(const Roots& roots, const std::string& name) {
  return roots.sys + "/block/" + name;
}

bool Counts(const Roots& roots, const std::string& name) {
  for (std::string_view prefix : kVirtualPrefixes) {
    if (name.starts_with(prefix)) return false;
  }
  const std::string dir = BlockDir(roots, name);
  const std::optional<std::string> device = ResolvePath(dir + "/device");
  if (!device) return false;
  if (IsUsbDevicePath(*device)) return false;
  if (ReadNumber(dir + "/removable").value_or(0) != 0) return false;
  if (ReadNumber(dir + "/hidden").value_or(0) != 0) return false;
  if (ReadNumber(dir + "/size").value_or(1) == 0) return false;
  if (ReadNumber(dir + "/device/type").value_or(0) == kScsiTypeOptical) return false;
  return true;
}

// The whole disks under block device `name`: itself, the disk that holds a
// partition, or the disks below device-mapper and md devices.
void WholeDisksOf(const Roots& roots, const std::string& name, std::set<std::string>& disks,
                  int depth = 0) {
  if (depth > 8) return;  // no stack of devices is that deep
  const std::optional<std::string> path = ResolvePath(roots.sys + "/class/block/" + name);
  if (!path) return;
  std::string disk = name;
  if (Exists(*path + "/partition")) disk = BaseName(DirName(*path));
  const std::vector<std::string> slaves = ListDirectory(BlockDir(roots, disk) + "/slaves");
  if (slaves.empty()) {
    disks.insert(disk);
    return;
  }
  for (const std::string& slave : slaves) WholeDisksOf(roots, slave, disks, depth + 1);
}

std::optional<std::string> BlockNameOfDevice(const Roots& roots, const std::string& number) {
  const std::optional<std::string> path = ResolvePath(roots.sys + "/dev/block/" + number);
  if (!path) return std::nullopt;
  return BaseName(*path);
}

std::string DeviceNumber(unsigned long major, unsigned long minor) {
  return std::to_string(major) + ":" + std::to_string(minor);
}

std::optional<unsigned long> ParseNumber(std::string_view text, int base) {
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// "8:2" as sysfs writes it and as root= may give it, leading zeros dropped
// so that it names an entry of /sys/dev/block.
std::optional<std::string> DecimalDeviceNumber(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> major = ParseNumber(text.substr(0, colon), 10);
  const std::optional<unsigned long> minor = ParseNumber(text.substr(colon + 1), 10);
  if (!major || !minor) return std::nullopt;
  return DeviceNumber(*major, *minor);
}

// root=0802: the device number in hexadecimal, in the kernel's encoding that
// keeps the old 16-bit numbers (major byte, minor byte) and puts the wider
// parts of major and minor above them.
std::optional<std::string> HexDeviceNumber(std::string_view text) {
  constexpr std::size_t kMaxDigits = 8;
  if (text.size() > kMaxDigits) return std::nullopt;
  const std::optional<unsigned long> value = ParseNumber(text, 16);
  if (!value) return std::nullopt;
  return DeviceNumber((*value & 0xfff00) >> 8, (*value & 0xff) | ((*value >> 12) & 0xfff00));
}

std::optional<std::string> DeviceOfBlockName(const Roots& roots, const std::string& name) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::optional<std::string> number = ReadLine(roots.sys + "/class/block/" + name + "/dev");
  if (!number) return std::nullopt;
  return DecimalDeviceNumber(*number);
}

// "major:minor" of the block device that `path`, a path under /dev, leads
// to, with /dev taken as `roots.dev` all the way, through absolute links too.
std::optional<std::string> DeviceOfDevPath(const Roots& roots, const std::string& path) {
  constexpr std::string_view kDev = "/dev/";
  constexpr int kMaxLinks = 8;  // udev's links lead to the node in one step
  if (!path.starts_with(kDev)) return std::nullopt;
  fs::path inDev = fs::path(path.substr(kDev.size())).lexically_normal();
  bool linked = false;
  for (int links = 0;; ++links) {
    if (!inDev.empty() && *inDev.begin() == "..") return std::nullopt;
    const fs::path at = fs::path(roots.dev) / inDev;
    struct stat status {};
    if (lstat(at.c_str(), &status) != 0) break;
    if (S_ISBLK(status.st_mode)) return DeviceNumber(major(status.st_rdev), minor(status.st_rdev));
    if (!S_ISLNK(status.st_mode)) break;
    if (links == kMaxLinks) return std::nullopt;
    std::error_code error;
    const fs::path target = fs::read_symlink(at, error);
    if (error) return std::nullopt;
    if (target.is_absolute()) {
      if (!target.string().starts_with(kDev)) return std::nullopt;
      inDev = fs::path(target.string().substr(kDev.size())).lexically_normal();
    } else {
      inDev = (inDev.parent_path() / target).lexically_normal();
    }
    linked = true;
  }
  // Without a block node to read (a /dev that is not devtmpfs, a fixture),
  // only a name that devtmpfs would have made is known to be the kernel's
  // name: the target of a link, or a node right in /dev. A name such as
  // /dev/mapper/vg-root by itself says nothing of the device.
  if (!linked && inDev.has_parent_path()) return std::nullopt;
  return DeviceOfBlockName(roots, inDev.filename().string());
}

bool IsCommandLineSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of root= as the kernel reads its command line: words end at
// blanks outside double quotes; a quote opening the word or its value goes,
// with a quote closing the word; the last root= counts, and the words
// after "--" are init's.
std::optional<std::string> KernelRootParameter(std::string_view cmdline) {
  std::optional<std::string> root;
  std::size_t at = 0;
  while (true) {
    while (at < cmdline.size() && IsCommandLineSpace(cmdline[at])) ++at;
    if (at == cmdline.size()) break;
    std::size_t end = at;
    for (bool inQuotes = false;
         end < cmdline.size() && (inQuotes || !IsCommandLineSpace(cmdline[end])); ++end) {
      if (cmdline[end] == '"') inQuotes = !inQuotes;
    }
    std::string_view word = cmdline.substr(at, end - at);
    at = end;
    bool quoted = word.front() == '"';
    if (quoted) word.remove_prefix(1);
    if (word == "--") break;
    if (!word.starts_with("root=")) continue;
    std::string_view value = word.substr(5);
    if (!value.empty() && value.front() == '"') {
      value.remove_prefix(1);
      quoted = true;
    }
    if (quoted && !value.empty() && value.back() == '"') value.remove_suffix(1);
    root = std::string(value);
  }
  return root;
}

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A tag's value as udev names its link: bytes it does not keep become
// "\xNN", so the label "EFI System" is the link "EFI\x20System", and no
// value can climb out of the link's directory. Bytes from 0x80 up are
// kept as the UTF-8 that udev keeps.
std::string LinkName(std::string_view value) {
  constexpr std::string_view kKept = "#+-.:=@_";
  std::string name;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAsciiAlphanumeric(c) || kKept.find(c) != std::string_view::npos || byte >= 0x80) {
      name += c;
    } else {
      name += "\\x" + HexDigits(byte, 2, HexCase::kLower);
    }
  }
  return name;
}

std::string ToLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct TagLinks {
  std::string_view prefix;
  std::string_view directory;  // under /dev
  bool anyCase;  // the kernel matches PARTUUID in any case, and udev writes it in lower case
};

constexpr std::array<TagLinks, 4> kTagLinks = {{
    {"PARTUUID=", "/dev/disk/by-partuuid/", true},
    {"PARTLABEL=", "/dev/disk/by-partlabel/", false},
    {"UUID=", "/dev/disk/by-uuid/", false},
    {"LABEL=", "/dev/disk/by-label/", false},
}};

// The device that root= names, in each form the kernel or an initramfs takes.
std::optional<std::string> KernelRootDevice(const Roots& roots) {
  const std::optional<std::string> cmdline = ReadFile(roots.proc + "/cmdline");
  if (!cmdline) return std::nullopt;
  const std::optional<std::string> root = KernelRootParameter(*cmdline);
  if (!root || root->empty()) return std::nullopt;
  if (root->starts_with("/dev/")) return DeviceOfDevPath(roots, *root);
  for (const TagLinks& tag : kTagLinks) {
    if (!root->starts_with(tag.prefix)) continue;
    const std::string value = root->substr(tag.prefix.size());
    if (value.empty()) return std::nullopt;
    const std::string directory(tag.directory);
    std::optional<std::string> device = DeviceOfDevPath(roots, directory + LinkName(value));
    if (!device && tag.anyCase) {
      device = DeviceOfDevPath(roots, directory + LinkName(ToLower(value)));
    }
    return device;
  }
  if (root->find(':') != std::string::npos) return DecimalDeviceNumber(*root);
  return HexDeviceNumber(*root);
}

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, line feed and backslash in mountinfo
// fields as "\ooo".
std::string Unescape(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::string_view rest = field.substr(i + 1, 3);
    const bool octal =
        field[i] == '\\' && rest.size() == 3 && std::all_of(rest.begin(), rest.end(), IsOctalDigit);
    if (!octal) {
      text += field[i];
      continue;
    }
    text += static_cast<char>(((rest[0] - '0') << 6) | ((rest[1] - '0') << 3) | (rest[2] - '0'));
    i += 3;
  }
  return text;
}

// Split at each single space: an empty source shows as two spaces in a row
// and must stay a field.
std::vector<std::string_view> SplitAtSpaces(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t space = line.find(' ', start);
    fields.push_back(line.substr(start, space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return fields;
}

}  // namespace

std::vector<PhysicalDisk> ListPhysicalDisks(const Roots& roots,
                                            const std::optional<std::string>& rootDevice) {
  std::vector<PhysicalDisk> disks;
  for (const std::string& name : ListDirectory(roots.sys + "/block")) {
    if (!Counts(roots, name)) continue;
    disks.push_back({name, ResolvePath(BlockDir(roots, name) + "/device").value_or("")});
  }
  std::sort(disks.begin(), disks.end(), [](const PhysicalDisk& a, const PhysicalDisk& b) {
    return std::tuple(BusOrderKey(a.devicePath), a.devicePath, a.name) <
           std::tuple(BusOrderKey(b.devicePath), b.devicePath, b.name);
  });

  std::set<std::string> rootDisks;
  if (rootDevice) {
    if (const std::optional<std::string> name = BlockNameOfDevice(roots, *rootDevice)) {
      WholeDisksOf(roots, *name, rootDisks);
    }
  }
  // The first counted disk that holds the root file system moves to the front.
  const auto root = std::find_if(disks.begin(), disks.end(), [&](const PhysicalDisk& disk) {
    return rootDisks.count(disk.name) != 0;
  });
  if (root != disks.end()) std::rotate(disks.begin(), root, root + 1);
  return disks;
}

std::optional<std::string> RootFileSystemDevice(const Roots& roots) {
  struct stat status {};
  if (stat("/", &status) == 0 && major(status.st_dev) != 0) {
    return DeviceNumber(major(status.st_dev), minor(status.st_dev));
  }
  return RootDeviceFromMountTable(roots);
}

std::optional<std::string> RootDeviceFromMountTable(const Roots& roots) {
  const std::optional<std::string> mountinfo =
      ReadFile(roots.proc + "/self/mountinfo", kMountTableBytes);
  if (!mountinfo) return std::nullopt;
  const std::optional<std::string> source = RootMountSource(*mountinfo);
  if (!source) return std::nullopt;
  if (std::optional<std::string> device = DeviceOfDevPath(roots, *source)) return device;
  // The kernel calls the device it mounted at boot "/dev/root" and makes no
  // such node; its command line says which device that was.
  if (*source == "/dev/root") return KernelRootDevice(roots);
  return std::nullopt;
}

std::optional<std::string> RootMountSource(std::string_view mountinfo) {
  // Fields: id, parent, major:minor, root, mount point, options, any number
  // of optional fields, "-", type, source, super options.
  constexpr std::size_t kMountPoint = 4;
  constexpr std::size_t kFirstOptional = 6;
  constexpr std::size_t kFieldsAfterSeparator = 3;  // type, source, super options
  std::optional<std::string> source;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    const std::vector<std::string_view> fields = SplitAtSpaces(mountinfo.substr(0, end));
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    if (fields.size() <= kFirstOptional + kFieldsAfterSeparator) continue;
    const auto separator = std::find(fields.begin() + kFirstOptional, fields.end(), "-");
    if (fields.end() - separator <= static_cast<std::ptrdiff_t>(kFieldsAfterSeparator)) continue;
    if (Unescape(fields[kMountPoint]) == "/") source = Unescape(separator[2]);
  }
  return source;
}

}  // namespace mc
