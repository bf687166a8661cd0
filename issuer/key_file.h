// The vendor's private key file: its owner alone may read it. On Linux,
// mode 0600; on Windows, a DACL that grants its owner alone, inherited
// from nothing.
#pragma once

#include <optional>
#include <string>

namespace mc {

// Writes `content` to a new file at `path`, readable and writable by its
// owner only from the moment it exists. Never replaces or follows anything
// already there: a file, a link, a device. False with why not in `error`;
// a file it started is removed again.
bool WriteNewKeyFile(const std::string& path, const std::string& content, std::string& error);

// The file's content, at most 64 KiB of it, or nullopt with why not:
// missing, not a regular file, too large, or readable by others than its
// owner (then the error names the mode and says how to narrow it, e.g.
// "chmod 600"). The content itself never goes into `error`.
std::optional<std::string> ReadKeyFile(const std::string& path, std::string& error);

}  // namespace mc
