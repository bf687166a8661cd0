// machinecode's entry point: the arguments and standard streams as UTF-8,
// checked at the end, and the last word when memory or the converter fails.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "app/cli/console_input_win32.h"
#include "machineid/win32/system_libraries.h"
#else
#include <unistd.h>
#endif

#include "app/cli/colours.h"
#include "app/cli/command_line.h"
#include "text/codepage.h"
#include "text/standard_streams.h"

namespace {

constexpr mc::StreamExitCodes kStreamExitCodes = {mc::kExitOutputFailed, mc::kExitOutOfResources};

int Run(mc::StandardStreams& streams, int argc, char** argv) {
#if defined(_WIN32)
  mc::win32::ProtectLibrarySearch();
  SetConsoleOutputCP(CP_UTF8);
#endif
  const std::vector<std::string> args = streams.Arguments(argc, argv);
#if defined(_WIN32)
  const bool terminal = _isatty(_fileno(stdin)) != 0;
  // Typed answers come from the console as UTF-16; piped ones are taken as
  // the bytes they are.
  mc::win32::ConsoleInputBuffer consoleBuffer(
      mc::win32::ConsoleInputBuffer::ConsoleReader(GetStdHandle(STD_INPUT_HANDLE)));
  std::istream console(&consoleBuffer);
  console.exceptions(std::ios::badbit);  // as streams.in(): memory running out is no end of input
  std::istream& in = mc::win32::StandardInputIsConsole() ? console : streams.in();
  if (&in != &console) _setmode(_fileno(stdin), _O_BINARY);
#else
  const bool terminal = isatty(STDIN_FILENO) != 0;
  std::istream& in = streams.in();
#endif
  if (mc::AsksForJson(
          args, {"-n", "--name", "--qr-png", "--qr-svg", "--check-registration", "--public-key"})) {
    streams.KeepOutputUtf8();
  }
  // The hardware units start before anything else runs.
  const mc::MachineAccess machine = mc::SystemMachineAccess();
  return mc::RunMachineCodeCli(args, in, streams.out(), streams.err(), terminal, machine,
                               {.colours = mc::StandardErrorTakesColours(),
                                .halfBlocks = streams.ShowsOnStandardError("▀")});
}

}  // namespace

int main(int argc, char** argv) {
  try {
    mc::StandardStreams streams("machinecode", kStreamExitCodes);
    return streams.Finish(Run(streams, argc, argv));
  } catch (const std::bad_alloc&) {
    return mc::ReportOutOfResources("machinecode", "内存不足 / out of memory", "",
                                    mc::kExitOutOfResources);
  } catch (const mc::ConverterUnavailable& e) {
    return mc::ReportOutOfResources("machinecode",
                                    "无法使用代码页转换 / the code page converter cannot be used",
                                    e.what(), mc::kExitOutOfResources);
  }
}
