// machinecode's entry point: the arguments and standard streams as UTF-8.
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "app/cli/console_input_win32.h"
#include "machineid/win32/system_libraries.h"
#else
#include <unistd.h>
#endif

#include "app/cli/command_line.h"
#include "app/cli/standard_streams.h"

namespace {

#if defined(_WIN32)
// The command line as UTF-8: argv would be in the ANSI code page, which
// cannot hold every name.
std::vector<std::string> Arguments() {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), length, nullptr, nullptr);
    args.push_back(arg);
  }
  LocalFree(wide);
  return args;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  (void)argc;
  (void)argv;
  mc::win32::ProtectLibrarySearch();
  SetConsoleOutputCP(CP_UTF8);
  const std::vector<std::string> args = Arguments();
  const bool terminal = _isatty(_fileno(stdin)) != 0;
  // Typed answers come from the console as UTF-16; piped ones are taken as
  // the bytes they are.
  mc::win32::ConsoleInputBuffer consoleBuffer(
      mc::win32::ConsoleInputBuffer::ConsoleReader(GetStdHandle(STD_INPUT_HANDLE)));
  std::istream console(&consoleBuffer);
  std::istream& in = mc::win32::StandardInputIsConsole() ? console : std::cin;
  if (&in == &std::cin) _setmode(_fileno(stdin), _O_BINARY);
#else
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool terminal = isatty(STDIN_FILENO) != 0;
  mc::DescriptorInputBuffer standardInput(STDIN_FILENO);
  std::istream in(&standardInput);
#endif
  // The hardware units start before anything else runs.
  const mc::MachineAccess machine = mc::SystemMachineAccess();
  return mc::RunMachineCodeCli(args, in, std::cout, std::cerr, terminal, machine,
                               mc::StandardErrorTakesColours());
}
