#include "issuer/decoder_cli.h"

#include <istream>
#include <ostream>
#include <string_view>

#include "branding.h"
#include "issuer/decoded_code.h"
#include "issuer/identifier_forms.h"
#include "issuer/picture_codes.h"
#include "machinecode/decrypt.h"
#include "text/showable.h"
#include "version.h"

namespace mc {

namespace {

constexpr std::string_view kHelp =
    "Usage: machinecode-decode [--json] [CODE... | -]\n"
    "       machinecode-decode --explain [--json] [CODE... | -]\n"
    "       machinecode-decode --diff [--json] CODE_A CODE_B\n"
    "       machinecode-decode --image [--explain] [--json] PICTURE...\n"
    "用法：machinecode-decode [--json] [机器码... | -]\n"
    "\n"
    "Prints, for each machine code, the machine identifier and the registered\n"
    "name it holds (split at the first \"#*\"), the name in UTF-8. Bytes that are\n"
    "no character of code page 936 show as \\xNN, a backslash as \\\\.\n"
    "White space around a code and inside it (a wrapped line) is ignored. With\n"
    "no code, or with -, the codes are read from standard input, one a line.\n"
    "  --explain  also say which form of identifier each code holds (the drive's\n"
    "             serial and model; its unit serial; the adapter-and-processor\n"
    "             fallback; the secondary processor-and-adapter form), its pieces\n"
    "             as far as they can be recovered, and what the form threw away\n"
    "  --image    read the codes from photographs or screenshots of the QR code\n"
    "             window (PNG or JPEG) instead of from text (at most 64 MiB and\n"
    "             64 megapixels, 65535 pixels a side; JPEG: 100 MiB, 100 scans)\n"
    "  --diff     say what differs between two codes: the name, the form, the\n"
    "             piece (\"the network adapter changed\")\n"
    "  --json     one JSON array of {\"code\", \"identifier\", \"name\"} objects;\n"
    "             a malformed code gives {\"code\", \"error\"}; with --explain each\n"
    "             has \"forms\", with --diff one object says what differs\n"
    "  --version  show the version\n"
    "Exit code: 0 when every code decodes, 1 when one does not, 2 usage error,\n"
    "11 standard output or standard error could not be written, 15 out of memory\n"
    "or the code page converter cannot be used.\n";

std::string Quoted(std::string_view ansi) { return "\"" + ShowableUtf8(ansi) + "\""; }

void PrintForms(std::string_view identifier, std::ostream& out) {
  const std::vector<IdentifierReading> readings = ReadIdentifier(identifier);
  if (readings.empty()) {
    out << "form: none that this tool makes (another program's, or made with another key?)\n";
    return;
  }
  if (readings.size() > 1) {
    out << "forms it fits (the composition does not record which it used):\n";
  }
  for (const IdentifierReading& reading : readings) {
    out << (readings.size() > 1 ? "  " : "") << "form: " << FormDescription(reading.form) << "\n";
    const char* indent = readings.size() > 1 ? "    " : "  ";
    for (const IdentifierPiece& piece : reading.pieces) {
      out << indent << piece.sources << "  " << piece.what << ": " << Quoted(piece.value) << "\n";
    }
    for (const std::string& lost : reading.lost) out << indent << "lost: " << lost << "\n";
  }
}

std::string FormsJson(std::string_view identifier) {
  std::string json = "[";
  for (const IdentifierReading& reading : ReadIdentifier(identifier)) {
    if (json.size() > 1) json += ", ";
    json += "{\"form\": " + JsonString(FormKey(reading.form)) +
            ", \"description\": " + JsonString(FormDescription(reading.form)) + ", \"pieces\": [";
    for (std::size_t i = 0; i < reading.pieces.size(); ++i) {
      const IdentifierPiece& piece = reading.pieces[i];
      json += std::string(i ? ", " : "") + "{\"sources\": " + JsonString(piece.sources) +
              ", \"what\": " + JsonString(piece.what) +
              ", \"value\": " + JsonString(ShowableUtf8(piece.value)) + "}";
    }
    json += "], \"lost\": [";
    for (std::size_t i = 0; i < reading.lost.size(); ++i) {
      json += std::string(i ? ", " : "") + JsonString(reading.lost[i]);
    }
    json += "]}";
  }
  return json + "]";
}

int PrintDifference(const std::vector<std::string>& codes, bool json, std::ostream& out,
                    std::ostream& err) {
  if (codes.size() != 2) {
    err << "machinecode-decode: --diff compares two codes, " << codes.size() << " given\n";
    return kDecoderUsage;
  }
  DecodedMachineCode decoded[2];
  for (int i = 0; i < 2; ++i) {
    try {
      decoded[i] = DecodeMachineCode(codes[i], MachineCodeKey);
    } catch (const MachineCodeFormatError& e) {
      err << "machinecode-decode: " << EscapeControlCharacters(codes[i]) << ": " << e.what() << "\n";
      return kDecoderMalformed;
    }
  }
  const bool sameName = decoded[0].name == decoded[1].name;
  const std::vector<std::string> findings =
      CompareIdentifiers(decoded[0].identifier, decoded[1].identifier);
  if (json) {
    out << "{\"codes\": [" << JsonString(codes[0]) << ", " << JsonString(codes[1]) << "],\n"
        << " \"name\": {\"same\": " << (sameName ? "true" : "false")
        << ", \"before\": " << JsonString(ShowableUtf8(decoded[0].name))
        << ", \"after\": " << JsonString(ShowableUtf8(decoded[1].name)) << "},\n"
        << " \"identifier\": {\"same\": "
        << (decoded[0].identifier == decoded[1].identifier ? "true" : "false")
        << ", \"before\": " << JsonString(ShowableUtf8(decoded[0].identifier))
        << ", \"after\": " << JsonString(ShowableUtf8(decoded[1].identifier)) << ", \"findings\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) out << (i ? ", " : "") << JsonString(findings[i]);
    out << "]}}\n";
    return kDecoderSuccess;
  }
  out << "name: "
      << (sameName ? "the same, " + Quoted(decoded[0].name)
                   : "changed, " + Quoted(decoded[0].name) + " to " + Quoted(decoded[1].name))
      << "\n";
  out << "identifier: " << Quoted(decoded[0].identifier);
  if (decoded[0].identifier != decoded[1].identifier) out << " to " << Quoted(decoded[1].identifier);
  out << "\n";
  for (const std::string& finding : findings) out << "  " << finding << "\n";
  return kDecoderSuccess;
}

}  // namespace

int RunMachineCodeDecode(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err) {
  bool json = false, explain = false, diff = false, images = false;
  bool fromInput = false;
  std::vector<std::string> codes;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "--explain") {
      explain = true;
    } else if (arg == "--diff") {
      diff = true;
    } else if (arg == "--image") {
      images = true;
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
      codes.push_back(images ? arg : WithoutWhiteSpace(arg));
    }
  }
  int exitCode = kDecoderSuccess;
  if (images) {
    if (codes.empty() || fromInput) {
      err << "machinecode-decode: --image reads the pictures named, one or more\n";
      return kDecoderUsage;
    }
    if (!CanReadPictures()) {
      err << "machinecode-decode: " << ReadPictureCodes("").error << "\n";
      return kDecoderUsage;
    }
    const std::vector<std::string> pictures = std::move(codes);
    codes.clear();
    for (const std::string& picture : pictures) {
      const PictureCodes found = ReadPictureCodes(picture);
      if (!found.error.empty()) {
        err << "machinecode-decode: " << EscapeControlCharacters(picture) << ": " << found.error
            << "\n";
        exitCode = kDecoderMalformed;
      }
      for (const std::string& text : found.texts) codes.push_back(WithoutWhiteSpace(text));
    }
    if (codes.empty()) return exitCode;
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
  if (diff && explain) {
    err << "machinecode-decode: --diff and --explain exclude each other\n";
    return kDecoderUsage;
  }
  if (diff) return PrintDifference(codes, json, out, err);

  if (json) out << "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& code = codes[i];
    if (json) out << (i ? ",\n " : "\n ") << "{\"code\": " << JsonString(code) << ", ";
    try {
      const DecodedMachineCode decoded = DecodeMachineCode(code, MachineCodeKey);
      const std::string identifier = ShowableUtf8(decoded.identifier);
      const std::string name = ShowableUtf8(decoded.name);
      if (json) {
        out << "\"identifier\": " << JsonString(identifier) << ", \"name\": " << JsonString(name);
        if (explain) out << ", \"forms\": " << FormsJson(decoded.identifier);
        out << "}";
      } else {
        if (i) out << "\n";
        out << "code: " << code << "\nidentifier: " << identifier << "\nname: " << name << "\n";
        if (explain) PrintForms(decoded.identifier, out);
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
