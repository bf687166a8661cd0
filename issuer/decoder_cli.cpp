/*
 * Runs the decoder's command line: sorts the arguments into options and operands, gathers codes
 * from arguments, standard input or pictures, and reports each one as text or JSON. Codes pass
 * through one callback into ReadCode and then into Output, which prints a record at once or, for
 * --diff, keeps it for PrintDifference. Output also holds the run's state: the exit code so far,
 * the number of codes and whether writing failed, which stops further reading. Registration codes
 * take a path of their own, PrintRegistrations, and touch neither CodeStream nor Output.
 */
#include "issuer/decoder_cli.h"

#include <algorithm>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "branding.h"
#include "issuer/code_record.h"
#include "issuer/code_stream.h"
#include "issuer/decoded_code.h"
#include "issuer/identifier_forms.h"
#include "issuer/picture_codes.h"
#include "issuer/registration_fields.h"
#include "machinecode/code_text.h"
#include "machinecode/decrypt.h"
#include "text/showable.h"
#include "text/white_space.h"
#include "version.h"
#include "text/hex.h"

namespace mc {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kProgram = "machinecode-decode";

// Goes to standard output for --help and to standard error when no code was given. The limits are
// written out as plain text, so a change of kLongestCode has to be repeated here by hand.
constexpr std::string_view kHelp =
    "Usage: machinecode-decode [--json] [CODE... | -]\n"
    "  or:  machinecode-decode --explain [--json] [CODE... | -]\n"
    "  or:  machinecode-decode --diff [--json] CODE_A CODE_B\n"
    "  or:  machinecode-decode --image [--explain] [--json] PICTURE... (- for standard input)\n"
    "  or:  machinecode-decode --registration [--json] REGISTRATION_CODE... (- for standard "
    "input)\n"
    "用法：machinecode-decode [--json] [机器码... | -]\n"
    "\n"
    "Prints, for each machine code, the machine identifier and the registered\n"
    "name it holds (split at the \"#*\" after which the identifier fits a form),\n"
    "the name in the locale's character set (UTF-8, or GB18030 or GBK; --json\n"
    "is always UTF-8). Bytes that are no character of code page 936 show as\n"
    "\\xNN, a backslash as \\\\, a control character as \\xNN.\n"
    "With no code, or with -, the codes are read from standard input, each\n"
    "printed as soon as the next line, a blank line or the end shows that it\n"
    "is whole. White space inside one code (a line folded by a mail program)\n"
    "is ignored; white space between two texts that are each a whole code\n"
    "separates two codes. A text of more than 2097152 characters without white\n"
    "space is refused. -- ends the options.\n"
    "  --explain  also say which form of identifier each code holds (the drive's\n"
    "             serial and model; its unit serial; the adapter-and-processor\n"
    "             fallback; the secondary processor-and-adapter form), its pieces\n"
    "             as far as they can be recovered, and what the form threw away\n"
    "  --image    every argument is a photograph or a screenshot of the QR code\n"
    "             window (PNG or JPEG, and BMP on Windows), read instead of text;\n"
    "             - is standard input (at most 64 MiB and 64 megapixels, 65535\n"
    "             pixels a side; JPEG: 100 MiB of memory, 100 scans; on Windows,\n"
    "             192 MiB decoded)\n"
    "  --diff     say what differs between two codes: the name, the form, the\n"
    "             piece (\"the network adapter changed\")\n"
    "  --registration\n"
    "             every argument is a registration code that machinecode-issue\n"
    "             signed: show what it carries (the identifier it was issued for,\n"
    "             primary or secondary, the name's hash, the dates, the features);\n"
    "             its signature is checked where the vendor's program runs, with\n"
    "             the name (machinecode --check-registration)\n"
    "  --json     one JSON array of {\"code\", \"identifier\", \"name\"} objects,\n"
    "             each text with its exact bytes in \"..._hex\"; a malformed code\n"
    "             gives {\"code\", \"error\"}, a damaged name \"damage\", several\n"
    "             readings \"readings\"; with --explain each has \"forms\", with\n"
    "             --diff one object says what differs\n"
    "  --version  show the version\n"
    "Exit code / 退出码:\n"
    "  0   every code decoded / 全部解码\n"
    "  1   a code or a picture could not be read / 机器码或图片无法读取\n"
    "  2   usage error / 用法错误\n"
    "  3   a code decoded, but its name could not have come from the tool (cut\n"
    "      short? half a character, no character of code page 936, a control\n"
    "      character, fewer than 5 bytes) / 用户名已损坏\n"
    "  4   more than one reading fits (standard error says which is shown) / 有多种读法\n"
    "  11  standard output or standard error could not be written / 无法写入标准输出或标准错误\n"
    "  15  out of memory, or the code page converter cannot be used / 内存不足或无法转换代码页\n";

// The exit code of a run where `a` and `b` both happened.
int Worse(int a, int b) {
  // The order of rank, worst first, which is not the order of the numbers: a malformed code (1)
  // outranks a damaged name (3), so Worse(3, 1) is 1. The std::max below is reached when neither
  // value is in the list.
  constexpr int kOrder[] = {kDecoderOutputFailed, kDecoderMalformed, kDecoderDamaged,
                            kDecoderAmbiguous, kDecoderSuccess};
  for (const int code : kOrder) {
    if (a == code || b == code) return code;
  }
  return std::max(a, b);
}

// A text as received (any bytes) into JSON: shown as UTF-8, with its exact
// bytes beside it where the shown text differs.
void AddReceived(Json& object, const std::string& key, std::string_view bytes) {
  // The JSON library's dump() throws on a string that is not valid UTF-8, so received bytes must
  // be escaped before they are stored.
  const std::string shown = EscapeControlCharacters(bytes);
  object[key] = shown;
  // A missing "_hex" key therefore tells the reader that the shown text is exact. AddAnsi differs:
  // it writes the bytes in every case.
  if (shown != bytes) object[key + "_hex"] = HexOfBytes(bytes);
}

// Code page text into JSON: shown, and its exact bytes.
void AddAnsi(Json& object, const std::string& key, std::string_view ansi) {
  object[key] = ShowableUtf8(ansi);
  object[key + "_hex"] = HexOfBytes(ansi);
}

// Several readings get a heading and a deeper indent, so that pieces and losses stand visibly
// under their own form; a single reading is printed without the heading.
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
    out << (readings.size() > 1 ? "  " : "") << "form: " << FormDescription(reading.rule) << "\n";
    const char* indent = readings.size() > 1 ? "    " : "  ";
    for (const IdentifierPiece& piece : reading.pieces) {
      out << indent << piece.sources << "  " << piece.what << ": "
          << QuotedShowableUtf8(piece.value) << "\n";
    }
    for (const std::string& lost : reading.lost) out << indent << "lost: " << lost << "\n";
  }
}

// The JSON counterpart of PrintForms. An identifier that fits no form gives an empty array, with
// no message in its place.
Json FormsJson(std::string_view identifier) {
  Json forms = Json::array();
  for (const IdentifierReading& reading : ReadIdentifier(identifier)) {
    Json pieces = Json::array();
    for (const IdentifierPiece& piece : reading.pieces) {
      // A braced list of pairs that each start with a string becomes an object here, not an array;
      // AddAnsi then adds "value" and "value_hex" to it. The keys come out in the order of
      // insertion, because Json is the ordered variant.
      Json item{{"sources", piece.sources}, {"what", piece.what}};
      AddAnsi(item, "value", piece.value);
      pieces.push_back(std::move(item));
    }
    forms.push_back(Json{{"form", std::string(NameOf(reading.rule).key)},
                         {"description", std::string(FormDescription(reading.rule))},
                         {"pieces", std::move(pieces)},
                         {"lost", reading.lost}});
  }
  return forms;
}

// The value i picks one of the record's separators, and so one way to split the same decoded text;
// it must be below separators.size().
Json ReadingJson(const CodeRecord& record, std::size_t i, bool explain) {
  Json reading = Json::object();
  AddAnsi(reading, "identifier", record.Identifier(i));
  AddAnsi(reading, "name", record.Name(i));
  if (explain) reading["forms"] = FormsJson(record.Identifier(i));
  return reading;
}

// Relies on a record without an error having at least one separator, because reading 0 is used
// without a test.
Json RecordJson(const CodeRecord& record, bool explain) {
  Json element = Json::object();
  AddReceived(element, "code", record.code);
  if (!record.error.empty()) {
    element["error"] = record.error;
    return element;
  }
  // The first reading is merged into the element itself, so a consumer that knows nothing of
  // "readings" still finds an identifier and a name. Where there are several, "readings" lists
  // them all, the first one again included.
  element.update(ReadingJson(record, 0, explain));
  if (record.separators.size() > 1) {
    element["readings"] = Json::array();
    for (std::size_t i = 0; i < record.separators.size(); ++i) {
      element["readings"].push_back(ReadingJson(record, i, explain));
    }
  }
  if (!record.damage.empty()) element["damage"] = record.damage;
  if (record.ExitCode() == kDecoderAmbiguous) element["ambiguous"] = true;
  return element;
}

// Meant for records without an error; Output::Add does not send others here. The numbered heading
// appears from two separators on, as in "reading 1 of 2".
void PrintRecord(const CodeRecord& record, bool explain, std::ostream& out) {
  out << "code: " << record.code << "\n";
  const std::size_t count = record.separators.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (count > 1) {
      out << "reading " << i + 1 << " of " << count
          << " (the code does not record which \"#*\" ends the identifier):\n";
    }
    out << "identifier: " << ShowableUtf8(record.Identifier(i))
        << "\nname: " << ShowableUtf8(record.Name(i)) << "\n";
    if (explain) PrintForms(record.Identifier(i), out);
  }
  if (!record.damage.empty()) out << "damage: " << record.damage << "\n";
}

// Where the records go as they come: printed at once, or kept for --diff.
class Output {
 public:
  // Holds references to both streams, so they must outlive this object.
  Output(bool json, bool explain, bool keep, std::ostream& out, std::ostream& err)
      : json_(json), explain_(explain), keep_(keep), out_(out), err_(err) {}

  // Call once before the first record: the bracket opens the array that End closes. The flush in
  // Check brings out an unwritable output before any input is read.
  void Begin() {
    if (json_ && !keep_) out_ << "[";
    Check();
  }

  void Add(const CodeRecord& record) {
    exitCode_ = Worse(exitCode_, record.ExitCode());
    ++count_;
    if (keep_) {
      // Keeps up to three records although two are compared: the third is what makes Stopped()
      // true, and nothing beyond it has to be held in memory.
      if (kept_.size() <= 2) kept_.push_back(record);
      // Leaves before NoteRecord, because PrintDifference notes the kept records itself; noting
      // them here too would report them twice.
      return;
    }
    if (json_) {
      // The comma goes before an element, not after it, since nobody knows yet whether another
      // code will come. count_ was raised above, so the first element sees 1 and gets none.
      out_ << (count_ > 1 ? ",\n " : "\n ") << RecordJson(record, explain_).dump();
    } else if (record.error.empty()) {
      // Counts printed records apart from count_, so a malformed code leaves no stray blank line:
      // if the first code fails and the second decodes, count_ is 2 but printed_ is still 0.
      if (printed_++) out_ << "\n";
      PrintRecord(record, explain_, out_);
    }
    NoteRecord(record, kProgram, err_);
    Check();
  }

  // The run goes on to the next picture after this. The picture is counted only when it becomes an
  // element of the JSON array, where the comma depends on it; under --diff, Count() stays the
  // number of codes.
  void PictureError(const std::string& picture, const std::string& error) {
    exitCode_ = Worse(exitCode_, kDecoderMalformed);
    pictureFailed_ = true;
    err_ << "machinecode-decode: " << ShowableArgument(picture) << ": " << error << "\n";
    if (json_ && !keep_) {
      Json element = Json::object();
      AddReceived(element, "picture", picture);
      element["error"] = error;
      out_ << (++count_ > 1 ? ",\n " : "\n ") << element.dump();
    }
    Check();
  }

  // Call after the last record, also when reading broke off, or the JSON array stays open. Without
  // any record the output is still a valid empty array.
  void End() {
    if (json_ && !keep_) out_ << "\n]\n";
    Check();
  }

  // Whether reading should stop: the output failed, or --diff has more
  // codes than it compares.
  bool Stopped() const { return failed_ || (keep_ && kept_.size() > 2); }
  bool Failed() const { return failed_; }
  bool PictureFailed() const { return pictureFailed_; }
  std::size_t Count() const { return count_; }
  // A failed write hides whatever the codes themselves gave.
  int ExitCode() const { return failed_ ? kDecoderOutputFailed : exitCode_; }
  const std::vector<CodeRecord>& Kept() const { return kept_; }

 private:
  // Each record is on its way to the reader at once (a terminal, a pipe),
  // and a failed write stops the run.
  void Check() {
    // Buffered text can fail as late as the flush, so the stream is tested after it. failed_ keeps
    // the message from being repeated by later calls.
    out_.flush();
    if (!out_ && !failed_) {
      failed_ = true;
      err_ << "machinecode-decode: standard output could not be written\n";
    }
  }

  bool json_, explain_, keep_;
  std::ostream& out_;
  std::ostream& err_;
  std::size_t count_ = 0, printed_ = 0;
  int exitCode_ = kDecoderSuccess;
  bool failed_ = false, pictureFailed_ = false;
  std::vector<CodeRecord> kept_;
};

// The last step of paths that write to the stream directly, past Output::Check. An output failure
// replaces the exit code passed in.
int Finish(int exitCode, std::ostream& out, std::ostream& err) {
  out.flush();
  if (!out) {
    err << "machinecode-decode: standard output could not be written\n";
    return kDecoderOutputFailed;
  }
  return exitCode;
}

// Needs exactly two records, in the order given: the first is "before", the second "after". The
// caller checks the count.
int PrintDifference(const std::vector<CodeRecord>& records, bool json, std::ostream& out,
                    std::ostream& err) {
  Json difference = Json::object();
  difference["codes"] = Json::array();
  for (const CodeRecord& record : records)
    difference["codes"].push_back(EscapeControlCharacters(record.code));
  // One code with escaped characters is enough to list the bytes of both, so that "codes_hex"
  // lines up with "codes" index by index. The break stops a second match from building the same
  // array again.
  for (const CodeRecord& record : records) {
    if (EscapeControlCharacters(record.code) != record.code) {
      difference["codes_hex"] = Json::array();
      for (const CodeRecord& r : records) difference["codes_hex"].push_back(HexOfBytes(r.code));
      break;
    }
  }
  int exitCode = kDecoderSuccess;
  // Runs through both records before the error test below, so that two unreadable codes are both
  // noted and both count towards the exit code.
  for (const CodeRecord& record : records) {
    NoteRecord(record, kProgram, err);
    exitCode = Worse(exitCode, record.ExitCode());
  }
  // Nothing can be compared once a code is unreadable. JSON names the first such code; in text
  // mode standard output stays empty.
  for (const CodeRecord& record : records) {
    if (record.error.empty()) continue;
    if (json) {
      difference["error"] = EscapeControlCharacters(record.code) + ": " + record.error;
      out << difference.dump() << "\n";
    }
    return Finish(exitCode, out, err);
  }
  // The comparison uses reading 0 of each code, even where a code has several.
  const CodeRecord &before = records[0], &after = records[1];
  const std::string_view beforeName = before.Name(0), afterName = after.Name(0);
  const std::string_view beforeId = before.Identifier(0), afterId = after.Identifier(0);
  const bool sameName = beforeName == afterName;
  const std::vector<std::string> findings = CompareIdentifiers(beforeId, afterId);
  if (json) {
    Json name{{"same", sameName}};
    AddAnsi(name, "before", beforeName);
    AddAnsi(name, "after", afterName);
    Json identifier{{"same", beforeId == afterId}};
    AddAnsi(identifier, "before", beforeId);
    AddAnsi(identifier, "after", afterId);
    identifier["findings"] = findings;
    difference["name"] = std::move(name);
    difference["identifier"] = std::move(identifier);
    for (const CodeRecord* record : {&before, &after}) {
      // The first push_back turns the absent value into an array, so "damage" exists only if a
      // name is damaged.
      if (!record->damage.empty()) difference["damage"].push_back(record->damage);
    }
    out << difference.dump() << "\n";
    return Finish(exitCode, out, err);
  }
  out << "name: "
      << (sameName ? "the same, " + QuotedShowableUtf8(beforeName)
                   : "changed, " + QuotedShowableUtf8(beforeName) + " to " +
                         QuotedShowableUtf8(afterName))
      << "\n";
  out << "identifier: " << QuotedShowableUtf8(beforeId);
  if (beforeId != afterId) out << " to " << QuotedShowableUtf8(afterId);
  out << "\n";
  for (const std::string& finding : findings) out << "  " << finding << "\n";
  return Finish(exitCode, out, err);
}

// The most of standard input that one registration code is read from.
constexpr std::size_t kRegistrationInputLimit = 64 * 1024;

// --registration: what each registration code carries.
int PrintRegistrations(const std::vector<std::string>& operands, bool json, std::istream& in,
                       std::ostream& out, std::ostream& err) {
  int exitCode = kDecoderSuccess;
  Json all = Json::array();
  for (const std::string& operand : operands) {
    std::string text = operand;
    if (operand == "-") {
      text.clear();
      char chunk[4096];
      // The last chunk is usually short: read() then fails but gcount() is above 0, and the bytes
      // still count. For 5000 bytes the rounds give 4096, 904 and 0, and the third ends the loop.
      // Reading goes on while the size is at the limit, so 65536 bytes pass and one more is
      // noticed; at most 69632 are held.
      while (text.size() <= kRegistrationInputLimit &&
             (in.read(chunk, sizeof chunk) || in.gcount() > 0)) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
      }
    }
    RegistrationFields fields;
    // Applies to a code given as an argument as well, not just to standard input.
    if (text.size() > kRegistrationInputLimit) {
      fields.error = "more than " + std::to_string(kRegistrationInputLimit) +
                     " bytes, more than any registration code";
    } else {
      fields = ReadRegistrationFields(text);
    }
    // Input from standard input is named "-" in errors instead of being repeated in full.
    const std::string shown = EscapeControlCharacters(operand == "-" ? std::string("-") : text);
    if (!fields.error.empty()) {
      // A plain assignment is enough without Worse, as success and malformed are the only values
      // this loop produces. The remaining operands are still read.
      exitCode = kDecoderMalformed;
      if (json) {
        all.push_back(Json{{"registration", shown}, {"error", fields.error}});
      } else {
        err << "machinecode-decode: " << shown << ": " << fields.error << "\n";
      }
      continue;
    }
    if (json) {
      Json item{{"registration", fields.registration}};
      AddAnsi(item, "identifier", fields.identifier);
      item["secondary"] = fields.secondary;
      item["name_hash_hex"] = fields.nameHashHex;
      item["issued"] = fields.issued;
      // An empty date means no expiry: null in JSON, "never" in the text below.
      item["expires"] = fields.expires.empty() ? Json(nullptr) : Json(fields.expires);
      item["features"] = fields.features;
      item["signature_hex"] = fields.signatureHex;
      all.push_back(std::move(item));
      continue;
    }
    out << "registration: " << fields.registration << "\n"
        << "identifier: " << QuotedShowableUtf8(fields.identifier)
        << (fields.secondary ? " (the secondary, 特殊处理)" : " (the primary)") << "\n"
        << "name hash: " << fields.nameHashHex << "\n"
        << "issued: " << fields.issued << "\n"
        << "expires: "
        << (fields.expires.empty() ? "never" : fields.expires + " (valid through that day, UTC)")
        << "\n"
        << "features: " << QuotedShowableUtf8(fields.features) << "\n";
  }
  // Written in one piece after the last operand, unlike the array of Output, which grows record by
  // record.
  if (json) out << all.dump() << "\n";
  return Finish(exitCode, out, err);
}

}  // namespace

// Parses all arguments, settles which options go together, then feeds the operands to one Output.
// Usage errors found in the options return before any input is read.
int RunMachineCodeDecode(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err) {
  bool json = false, explain = false, diff = false, images = false, registrations = false,
       optionsEnded = false;
  // Options apply wherever they stand; what they do to the other
  // arguments is decided once all are read.
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    // A lone "-" and an empty argument are too short to be options and count as operands. After
    // "--" even "--json" is taken as a code, while "-" still means standard input.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--explain") {
      explain = true;
    } else if (arg == "--diff") {
      diff = true;
    } else if (arg == "--image") {
      images = true;
    } else if (arg == "--registration") {
      registrations = true;
    } else if (arg == "-h" || arg == "--help") {
      out << kHelp;
      // Returns at once, so arguments after --help are not looked at: "--help --bogus" prints the
      // help, "--bogus --help" is a usage error.
      return Finish(kDecoderSuccess, out, err);
    } else if (arg == "--version") {
      out << "machinecode-decode " << MACHINECODE_VERSION << "\n";
      return Finish(kDecoderSuccess, out, err);
    } else {
      err << "machinecode-decode: unknown option " << EscapeControlCharacters(arg) << "\n";
      return kDecoderUsage;
    }
  }
  if (diff && explain) {
    err << "machinecode-decode: --diff and --explain exclude each other\n";
    return kDecoderUsage;
  }
  if (registrations) {
    if (diff || explain || images) {
      err << "machinecode-decode: --registration takes no --diff, --explain or --image\n";
      return kDecoderUsage;
    }
    // Standard input is the default here and for plain codes; --image has no such default and asks
    // for a named operand.
    if (operands.empty()) operands.push_back("-");
    return PrintRegistrations(operands, json, in, out, err);
  }
  if (images && operands.empty()) {
    err << "machinecode-decode: --image reads the pictures named, one or more (- for standard "
           "input)\n";
    return kDecoderUsage;
  }
  if (images && !CanReadPictures()) {
    // The call with an empty name serves to fetch the reason why pictures cannot be read.
    err << "machinecode-decode: " << ReadPictureCodes("").error << "\n";
    return kDecoderUsage;
  }
  if (operands.empty()) operands.push_back("-");

  Output output(json, explain, diff, out, err);
  auto add = [&](const FoundCode& found) {
    // Tested for each code, because a single operand can hold many; those that come after the stop
    // are dropped.
    if (!output.Stopped()) output.Add(ReadCode(found));
  };
  output.Begin();
  bool inputRead = false;
  for (const std::string& operand : operands) {
    if (output.Stopped()) break;
    if (images) {
      const PictureCodes found = ReadPictureCodes(operand);
      if (!found.error.empty()) output.PictureError(operand, found.error);
      // Each text from a picture counts as one code, so it bypasses CodeStream's search for where
      // codes end; white space is removed here instead.
      for (const std::string& text : found.texts) add(FoundCode{WithoutWhiteSpace(text)});
    } else if (operand == "-") {
      // Standard input can be read through once, so a second "-" is skipped.
      if (inputRead) continue;
      inputRead = true;
      CodeStream codes(add);
      const std::string error =
          ReadCodes(in, codes, [&](std::uint64_t) { return output.Stopped(); });
      if (!error.empty()) {
        err << "machinecode-decode: " << error << "\n";
        // Closes the array around the records already printed, so the JSON stays well formed
        // although the input failed.
        output.End();
        return Worse(output.ExitCode(), kDecoderMalformed);
      }
    } else {
      // A stream for each argument: a code cannot run on from one argument into the next, but one
      // argument may hold several codes. End() is needed to hand on the last of them.
      CodeStream codes(add);
      codes.Add(operand);
      codes.End();
    }
  }
  if (diff) {
    if (output.Failed()) return kDecoderOutputFailed;
    // One readable picture and one unreadable one give a count of 1; that is reported as a reading
    // failure, not as wrong usage.
    if (output.Count() < 2 && output.PictureFailed()) {
      // A picture could not be read (said above): no second code to compare.
      if (json) out << Json{{"error", "a picture could not be read"}}.dump() << "\n";
      return Finish(kDecoderMalformed, out, err);
    }
    if (output.Count() != 2) {
      err << "machinecode-decode: --diff compares two codes, "
          << (output.Count() > 2 ? "more than 2" : std::to_string(output.Count())) << " given\n";
      return kDecoderUsage;
    }
    return PrintDifference(output.Kept(), json, out, err);
  }
  output.End();
  // Pictures are left out because a run in which none could be read has already set its exit code.
  // A failed output is left out because it may be the reason why no code was counted.
  if (output.Count() == 0 && !images && !output.Failed()) {
    err << "machinecode-decode: no machine code given\n" << kHelp;
    return kDecoderUsage;
  }
  return output.ExitCode();
}

}  // namespace mc
