// The platform's side of the standard streams (standard_streams_linux.cpp,
// standard_streams_win32.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "text/locale_text.h"

namespace mc::standard_streams_detail {

// Gives each closed standard descriptor (0, 1, 2) the null device; true
// for each that was closed.
std::array<bool, 3> HoldStandardDescriptors();
// Reads from standard input, waiting while it has nothing yet (a
// non-blocking descriptor); 0 at its end, -1 on an error.
long ReadStandardInput(char* buffer, std::size_t size);
// Closes standard output's or standard error's descriptor (after the
// stream's flush), where a late write error shows (NFS), and holds it open
// again on the null device. 0, or the error.
int CloseStandardDescriptor(int descriptor);
// The arguments after the program's name, as UTF-8: argv from the locale's
// character set (Linux), or the wide command line, argv unused (Windows:
// argv is in the ANSI code page, which cannot hold every name).
std::vector<std::string> Utf8Arguments(int argc, char** argv, const LocaleCharset& charset);

}  // namespace mc::standard_streams_detail
