#include "issuer/decoder_cli.h"

#include <istream>
#include <ostream>
#include <string_view>

#include "branding.h"
#include "issuer/decoded_code.h"
#include "machinecode/decrypt.h"
#include "text/showable.h"
#include "version.h"

namespace mc {

namespace {

constexpr std::string_view kHelp =
    "Usage: machinecode-decode [--json] [CODE... | -]\n"
    "用法：machinecode-decode [--json] [机器码... | -]\n"
    "\n"
    "Prints, for each machine code, the machine identifier and the registered\n"
    "name it holds (split at the first \"#*\"), the name in UTF-8. Bytes that are\n"
    "no character of code page 936 show as \\xNN, a backslash as \\\\.\n"
    "White space around a code and inside it (a wrapped line) is ignored. With\n"
    "no code, or with -, the codes are read from standard input, one a line.\n"
    "  --json     one JSON array of {\"code\", \"identifier\", \"name\"} objects;\n"
    "             a malformed code gives {\"code\", \"error\"}\n"
    "  --version  show the version\n"
    "Exit code: 0 when every code decodes, 1 when one does not, 2 usage error.\n";

}  // namespace

int RunMachineCodeDecode(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err) {
  bool json = false;
  bool fromInput = false;
  std::vector<std::string> codes;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "-h" || arg == "--help") {
      out << kHelp;
      return kDecoderSuccess;
    } else if (arg == "--version") {
      out << "machinecode-decode " << MACHINECODE_VERSION << "\n";
      return kDecoderSuccess;
    } else if (arg == "-") {
      fromInput = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      err << "machinecode-decode: unknown option " << EscapeControlCharacters(arg) << "\n";
      return kDecoderUsage;
    } else if (arg != "--") {
      codes.push_back(WithoutWhiteSpace(arg));
    }
  }
  if (codes.empty()) fromInput = true;
  if (fromInput) {
    for (std::string line; std::getline(in, line);) {
      std::string code = WithoutWhiteSpace(line);
      if (!code.empty()) codes.push_back(std::move(code));
    }
  }
  if (codes.empty()) {
    err << "machinecode-decode: no machine code given\n" << kHelp;
    return kDecoderUsage;
  }

  int exitCode = kDecoderSuccess;
  if (json) out << "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    if (json) out << (i ? ",\n " : "\n ") << "{\"code\": " << JsonString(code) << ", ";
    try {
      const DecodedMachineCode decoded = DecodeMachineCode(code, MachineCodeKey);
      const std::string identifier = ShowableUtf8(decoded.identifier);
      const std::string name = ShowableUtf8(decoded.name);
      if (json) {
        out << "\"identifier\": " << JsonString(identifier) << ", \"name\": " << JsonString(name)
            << "}";
      } else {
        if (i) out << "\n";
        out << "code: " << code << "\nidentifier: " << identifier << "\nname: " << name << "\n";
      }
    } catch (const MachineCodeFormatError& e) {
      exitCode = kDecoderMalformed;
      if (json) out << "\"error\": " << JsonString(e.what()) << "}";
      // The code as received may hold anything: its control characters
      // are shown, not sent to the terminal.
      err << "machinecode-decode: " << EscapeControlCharacters(code) << ": " << e.what() << "\n";
    }
  }
  if (json) out << "\n]\n";
  return exitCode;
}

}  // namespace mc
