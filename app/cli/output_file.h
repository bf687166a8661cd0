// Files that the command line writes at a path the user gives (the QR
// pictures), written so that nothing at that path is ever destroyed. What
// is done is decided by what opening the path reaches, never by a link's
// text read by the program:
// - nothing: a new file, written under a temporary name beside it (created
//   exclusively, an unpredictable name) and then given the path's name;
// - a regular file: the same, renamed over it, keeping the old file's mode
//   and, where the program may, its owner, so that it ends wholly old or
//   wholly new;
// - a symbolic link: opened through the kernel, whose link checks decide,
//   and written in place; the link stays a link;
// - a device, a FIFO, a terminal: opened and written into, never replaced;
//   a FIFO without a reader is refused rather than waited for;
// - a directory: refused.
// A failed write removes the temporary file of this call, and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace mc {

// `bytes` at `path` by the rules above. Empty on success, else what went
// wrong, naming the path (English, as the system words its errors).
std::string WriteFileSafely(const std::string& path, std::string_view bytes);

// Whether `path` reaches this program's own standard output, by name
// (/dev/stdout, /dev/fd/1, ...) or as the same file.
bool ReachesStandardOutput(const std::string& path);

}  // namespace mc
