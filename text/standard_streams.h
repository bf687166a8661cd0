// The standard streams as a program's main() hands them to its logic: in
// the locale's character set at the edge and UTF-8 inside, and checked at
// the end as the GNU tools' close_stdout does, so that a write error on
// standard output or standard error (a full disk, /dev/full, a closed
// descriptor) fails the run instead of ending it as a success.
#pragma once

#include <array>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/locale_text.h"

namespace mc {

// The exit codes a program gives these failures.
struct StreamExitCodes {
  int outputFailed;    // standard output or standard error could not be written
  int outOfResources;  // memory ran out, or no converter could be had
};

class StandardStreams {
 public:
  // First thing in main(), before anything opens a file: descriptors 0, 1
  // and 2 are held open (a closed one gets the null device, so that no
  // file opened later becomes standard output, and a closed output fails
  // the run), and the locale's character set is taken. Throws
  // ConverterUnavailable when that set cannot be converted.
  StandardStreams(std::string_view program, StreamExitCodes codes);
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // Standard output stays UTF-8 whatever the locale (JSON is UTF-8).
  void KeepOutputUtf8();

  // Whether the locale's character set holds every character of `utf8`.
  bool ShowsOnStandardError(std::string_view utf8) const { return charset_.Shows(utf8); }

  // argv[1..] as UTF-8; on Windows read from the wide command line, which
  // holds every name, where argv holds the ANSI code page's.
  std::vector<std::string> Arguments(int argc, char** argv) const;

  // Standard input; what its reading throws (std::bad_alloc) reaches the
  // caller instead of reading as the end of input.
  std::istream& in();
  std::ostream& out();
  std::ostream& err();
  // Whether standard output was closed when the program started: what is
  // written to it goes nowhere (it is held on the null device), and only
  // Finish says so.
  bool OutputClosedAtStart() const { return closedAtStart_[1]; }

  // Flushes and closes standard output and standard error, and gives the
  // run's exit code: `exitCode`, or the code of a stream failure after its
  // message (on standard error while that still takes one).
  int Finish(int exitCode);

 private:
  class Output;
  class Input;

  std::string program_;
  StreamExitCodes codes_;
  std::array<bool, 3> closedAtStart_;
  LocaleCharset charset_;
  std::unique_ptr<Output> outBuffer_, errBuffer_;
  std::unique_ptr<Input> inBuffer_;
  std::unique_ptr<std::ostream> out_, err_;
  std::unique_ptr<std::istream> in_;
};

// main()'s last word when memory ran out or the converter could not be
// had: "program: detail[: cause]" on standard error, as UTF-8 (converting
// is what may have failed) and without allocating; returns `code`.
int ReportOutOfResources(std::string_view program, std::string_view detail, std::string_view cause,
                         int code);

// Whether the arguments ask for --json, whose output is UTF-8 whatever the
// locale (StandardStreams::KeepOutputUtf8): the value after each of
// `optionsWithValues` is no option, and "--" ends the options.
bool AsksForJson(const std::vector<std::string>& args,
                 std::initializer_list<std::string_view> optionsWithValues = {});

}  // namespace mc
