// machinecode-decode: the vendor's side. Turns machine codes back into the
// identifier and the name they were made from.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "branding.h"
#include "issuer/decoded_code.h"
#include "text/showable.h"
#include "machinecode/decrypt.h"
#include "version.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: machinecode-decode [--json] CODE...\n"
    "用法：machinecode-decode [--json] 机器码...\n"
    "\n"
    "Prints, for each machine code, the machine identifier and the registered\n"
    "name it holds (split at the first \"#*\"), the name in UTF-8. Bytes that are\n"
    "no character of code page 936 show as \\xNN, a backslash as \\\\.\n"
    "  --json     one JSON array of {\"code\", \"identifier\", \"name\"} objects;\n"
    "             a malformed code gives {\"code\", \"error\"}\n"
    "  --version  show the version\n"
    "Exit code: 0 when every code decodes, 1 when one does not, 2 usage error.\n";

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetConsoleOutputCP(CP_UTF8);  // the names are printed in UTF-8
#endif
  bool json = false;
  std::vector<std::string> codes;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kHelp;
      return 0;
    } else if (arg == "--version") {
      std::cout << "machinecode-decode " << MACHINECODE_VERSION << "\n";
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      std::cerr << "machinecode-decode: unknown option " << arg << "\n";
      return 2;
    } else if (arg != "--") {
      codes.emplace_back(arg);
    }
  }
  if (codes.empty()) {
    std::cerr << kHelp;
    return 2;
  }

  int exitCode = 0;
  if (json) std::cout << "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    if (json) std::cout << (i ? ",\n " : "\n ") << "{\"code\": " << mc::JsonString(code) << ", ";
    try {
      const mc::DecodedMachineCode decoded = mc::DecodeMachineCode(code, mc::MachineCodeKey);
      const std::string identifier = mc::ShowableUtf8(decoded.identifier);
      const std::string name = mc::ShowableUtf8(decoded.name);
      if (json) {
        std::cout << "\"identifier\": " << mc::JsonString(identifier)
                  << ", \"name\": " << mc::JsonString(name) << "}";
      } else {
        if (i) std::cout << "\n";
        std::cout << "code: " << code << "\nidentifier: " << identifier << "\nname: " << name
                  << "\n";
      }
    } catch (const mc::MachineCodeFormatError& e) {
      exitCode = 1;
      if (json) std::cout << "\"error\": " << mc::JsonString(e.what()) << "}";
      std::cerr << "machinecode-decode: " << code << ": " << e.what() << "\n";
    }
  }
  if (json) std::cout << "\n]\n";
  return exitCode;
}
