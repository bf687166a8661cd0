/*
 * Small file system helpers that report failure through an empty optional, false or a shorter
 * list, not through error codes. ReadNumber builds on ReadLine, which builds on ReadFile.
 */
#include "machineid/sysfs_linux.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace mc::linux_fs {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Reads on to the end of the stream without asking for the file's size, which sysfs does not
  // report truthfully. An empty file gives an empty string, not nullopt.
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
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
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  const long long value = std::strtoll(line->c_str(), &end, 10);
  // The whole line must be a decimal number: "12" passes, "12 kB" and "0x1f" do not.
  if (errno != 0 || *end != '\0') return std::nullopt;
  return value;
}

bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow the link, so a dangling link still exists.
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
  // An error ends the loop, so a directory that cannot be opened looks like an empty one.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }
std::string DirName(const std::string& path) { return fs::path(path).parent_path().string(); }

}  // namespace mc::linux_fs
