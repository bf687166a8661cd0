/*
 * Makes a vendor's signing key and signs registration codes with it. RunMachineCodeIssue parses
 * the arguments and hands them to RunKeygen or RunSign. RunSign settles the options, the dates and
 * the key before it reads a machine code; then ReadOneCode, ChooseReading and IsSecondary narrow
 * the input to one identifier, one name and one form, and each can end the run with its own exit
 * code. Only then is the content signed, the signature verified and the code printed, with QR
 * pictures written last. Messages go to the error stream, so that standard output holds the result
 * alone.
 */
#include "issuer/issue_cli.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/QRCodeWindow.h"
#include "app/cli/output_file.h"
#include "app/cli/qr_picture_files.h"
#include "issuer/code_record.h"
#include "issuer/code_stream.h"
#include "issuer/decoded_code.h"
#include "issuer/identifier_forms.h"
#include "issuer/key_file.h"
#include "issuer/picture_codes.h"
#include "issuer/registration_code.h"
#include "issuer/registration_days.h"
#include "issuer/signature.h"
#include "text/codepage.h"
#include "text/hex.h"
#include "text/showable.h"
#include "text/white_space.h"
#include "version.h"

namespace mc {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kProgram = "machinecode-issue";

// Ends with the heading of the exit codes; Help adds their lines from kEndings, so text added here
// after that heading would come before the list.
constexpr std::string_view kHelp =
    "Usage: machinecode-issue keygen --out KEY_FILE\n"
    "  or:  machinecode-issue sign --key KEY_FILE [OPTION]... [CODE | -]\n"
    "  or:  machinecode-issue sign --key KEY_FILE [OPTION]... --image PICTURE\n"
    "用法：machinecode-issue keygen --out 密钥文件 | sign --key 密钥文件 [选项]... [机器码 | -]\n"
    "\n"
    "keygen makes the vendor's signing key: a new ECDSA P-256 private key in a\n"
    "new file that its owner alone may read (nothing already at the path is\n"
    "replaced or followed), and prints its public key, the text that the build\n"
    "setting REGISTRATION_PUBLIC_KEY in branding.cmake takes. Keep the key file\n"
    "secret and backed up: a registration code signed with another key is not\n"
    "accepted, and a lost key signs no more.\n"
    "\n"
    "sign prints the registration code for the machine and the name of one\n"
    "machine code, read as machinecode-decode reads it: from CODE, or from\n"
    "standard input when there is none or it is -, or from a photograph or a\n"
    "screenshot of the QR code window. A code the decoder refuses, flags as\n"
    "damaged or reads in more than one way is not signed, nor are two codes.\n"
    "Standard output gets the registration code and a newline and nothing else.\n"
    "-- ends the options. The options of sign:\n"
    "  --key KEY_FILE   the private key keygen wrote (refused when others than\n"
    "                   its owner may read it)\n"
    "  --expires YYYY-MM-DD\n"
    "                   the last day (UTC) the registration is valid, today or\n"
    "                   later and before 2149-06-07; without it, it does not expire\n"
    "  --features TEXT  the vendor's own text, signed with it: printable ASCII,\n"
    "                   at most 64 characters\n"
    "  --name NAME      the registered name that the code holds: where the code\n"
    "                   reads in more than one way, the reading with this name is\n"
    "                   signed; else it must be the code's name\n"
    "  --primary, --secondary\n"
    "                   which identifier the customer's dialog made the code from\n"
    "                   (--secondary: the check box 特殊处理 was on), for an\n"
    "                   identifier that fits both forms; the form decides\n"
    "                   otherwise, and an option against it is refused\n"
    "  --image PICTURE  read the code from a PNG or JPEG picture, or BMP on\n"
    "                   Windows (- for standard input), within the limits of\n"
    "                   machinecode-decode --image\n"
    "  --json           print instead one JSON object of what was signed:\n"
    "                   identifier, secondary, name (each text with its exact\n"
    "                   bytes in \"..._hex\"), name_hash_hex, issued, expires (or\n"
    "                   null), features and registration\n"
    "  --qr-png FILE, --qr-svg FILE\n"
    "                   also write the registration code as a QR code picture (a\n"
    "                   file there is replaced whole, its mode kept; a link,\n"
    "                   device or FIFO is written into; not a folder, not\n"
    "                   standard output)\n"
    "  -h, --help       show this help\n"
    "      --version    show the version\n"
    "Exit code / 退出码:\n";

// The endings as --help lists them, in the order of the enum.
struct Ending {
  IssueExitCode exitCode;
  // A line break inside english is followed by six blanks, which lines the text up with the column
  // Help starts it in: two blanks and a number field of four.
  std::string_view english, chinese;
};
constexpr Ending kEndings[] = {
    {kIssueSuccess, "done", "完成"},
    {kIssueMalformed,
     "no machine code could be read, or not exactly one (a malformed code, a\n"
     "      picture that cannot be read, two codes)",
     "无法读取唯一的机器码"},
    {kIssueUsage, "usage error (an option, a date, the features)", "用法错误"},
    {kIssueDamaged, "the code's name could not have come from the tool (cut short?)",
     "用户名已损坏"},
    {kIssueAmbiguous, "more than one reading fits, and --name picks none", "有多种读法"},
    {kIssueNotSignable,
     "the identifier fits no form that the tool makes, --primary or\n"
     "      --secondary is needed or goes against its form, or --name is not the\n"
     "      code's name",
     "无法签发"},
    {kIssueKeyUnusable, "the key file cannot be read, others may read it, or it holds no key",
     "密钥文件不可用"},
    {kIssueKeyNotMade, "the key could not be made or written, or the code not signed",
     "无法生成密钥或签名"},
    {kIssuePictureFailed, "a QR code picture could not be written (the code is printed)",
     "无法写入二维码图片"},
    {kIssueOutputFailed, "standard output or standard error could not be written",
     "无法写入标准输出或标准错误"},
    {kIssueOutOfResources, "out of memory, or the code page converter cannot be used",
     "内存不足或无法转换代码页"},
};

std::string Help() {
  std::string help(kHelp);
  for (const Ending& ending : kEndings) {
    const std::string number = std::to_string(ending.exitCode);
    // Pads the number to four characters: "0" gets three blanks after it, "11" two. A number
    // longer than four characters would make the unsigned subtraction wrap.
    help += "  " + number + std::string(4 - number.size(), ' ') + std::string(ending.english) +
            " / " + std::string(ending.chinese) + "\n";
  }
  return help;
}

// The most of standard input that one machine code takes: the longest code
// folded at every character with CR LF, and as much white space around it.
constexpr std::uint64_t kLongestInput = 4 * std::uint64_t{kLongestCode};

// Returns exitCode so that a caller can report and return in one statement. The message is written
// as it is, so text from the command line is made showable before it comes here, unless it is
// already known to have a fixed form, as a parsed date has.
int Fail(std::ostream& err, int exitCode, std::string_view message) {
  err << kProgram << ": " << message << "\n";
  return exitCode;
}

// Ends a run that wrote to standard output. The flush comes before the test because a buffered
// write may fail only when it reaches the device; a failure replaces whatever exit code was passed
// in.
int Finish(int exitCode, std::ostream& out, std::ostream& err) {
  out.flush();
  if (!out) {
    err << kProgram << ": standard output could not be written\n";
    return kIssueOutputFailed;
  }
  return exitCode;
}

// Overwrites the bytes of a secret before its memory is given back; the
// volatile writes are not left out as dead stores.
void Wipe(std::string& secret) {
  // The zeros are written before clear, since clear sets the size to 0 and the loop would then
  // have nothing to cover.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

// The options of both commands, as given.
struct Options {
  // The first argument that is not an option; those after it go to operands.
  std::string command;
  // An option that was not given is nullopt, and one given with nothing after its = is an empty
  // string. The check for an option given twice and the commands' own checks rely on that
  // difference.
  std::optional<std::string> out, key, expires, features, name, image, qrPng, qrSvg;
  bool primary = false, secondary = false, json = false;
  std::vector<std::string> operands;
};

// Parsing stops at the first error and at the first --help or --version, so what stands first
// decides: "--help --bogus" shows the help, "--bogus --help" is a usage error.
struct ParsedOptions {
  Options options;
  std::string error;  // a usage error, or empty
  bool help = false, version = false;
};

// Knows the options of both commands but not which belongs to which; RunKeygen and RunSign refuse
// those that are not theirs.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  struct ValueOption {
    // A pointer to the member of Options that the value goes into, so one piece of code serves all
    // options that take a value.
    std::string_view name;
    std::optional<std::string> Options::*field;
  };
  const ValueOption valueOptions[] = {
      {"--out", &Options::out},         {"--key", &Options::key},
      {"--expires", &Options::expires}, {"--features", &Options::features},
      {"--name", &Options::name},       {"--image", &Options::image},
      {"--qr-png", &Options::qrPng},    {"--qr-svg", &Options::qrSvg},
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are operands, not options; after "--" everything is. The
    // command may thus follow options, as in "--json sign CODE".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (o.command.empty()) {
        o.command = arg;
      } else {
        o.operands.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
      return parsed;
    } else if (arg == "--version") {
      parsed.version = true;
      return parsed;
    } else if (arg == "--primary") {
      o.primary = true;
    } else if (arg == "--secondary") {
      o.secondary = true;
    } else if (arg == "--json") {
      o.json = true;
    } else {
      // Splits at the first = only, so "--name=a=b" gives the name "a=b". Without = the position
      // is npos and substr takes the whole argument. A flag written with a value, such as
      // "--json=1", comes here as well and is refused as unknown.
      const std::string_view given = arg;
      const std::size_t equals = given.find('=');
      const std::string_view name = given.substr(0, equals);
      const auto option = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                                       [&](const ValueOption& v) { return v.name == name; });
      if (option == std::end(valueOptions)) {
        parsed.error = "unknown option " + EscapeControlCharacters(arg);
        return parsed;
      }
      std::optional<std::string>& field = o.*(option->field);
      if (field) {
        parsed.error = std::string(name) + " is given twice";
        return parsed;
      }
      if (equals != std::string_view::npos) {
        field = std::string(given.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so "--name --json" sets the name to
        // "--json". The increment keeps the loop from reading it again as an option.
        field = args[++i];
      } else {
        parsed.error = std::string(name) + " needs a value";
        return parsed;
      }
    }
  }
  return parsed;
}

// The key file is written first and the public key printed after it, so a public key is shown only
// when its private half has been stored.
int RunKeygen(const Options& o, std::ostream& out, std::ostream& err) {
  if (!o.out) return Fail(err, kIssueUsage, "keygen: --out KEY_FILE says where the key goes");
  // The options of sign are refused instead of ignored, so that nobody takes them to have had an
  // effect on the key.
  if (!o.operands.empty() || o.key || o.expires || o.features || o.name || o.image || o.qrPng ||
      o.qrSvg || o.primary || o.secondary || o.json) {
    return Fail(err, kIssueUsage, "keygen takes --out KEY_FILE alone");
  }
  std::string error;
  std::optional<SigningKey> key = SigningKey::Generate(error);
  if (!key) return Fail(err, kIssueKeyNotMade, "no key could be made: " + error);
  std::string pem = key->ToPem();
  const bool written = WriteNewKeyFile(*o.out, pem, error);
  // Done before the result of the write is looked at, so the private key's text is wiped on the
  // failing path too.
  Wipe(pem);
  if (!written) return Fail(err, kIssueKeyNotMade, error);
  out << PublicKeyText(key->Public()) << "\n";
  out.flush();
  if (!out) {
    // A key whose public half nobody saw would sign codes that no build
    // of the vendor's program accepts.
    std::remove(o.out->c_str());
    return Fail(err, kIssueOutputFailed,
                "standard output could not be written: the public key was not shown, and " +
                    ShowableArgument(*o.out) + " is removed again");
  }
  // The reminder goes to the error stream; standard output holds the public key alone and can be
  // redirected or piped.
  err << kProgram << ": put this public key into branding.cmake's REGISTRATION_PUBLIC_KEY; keep "
      << ShowableArgument(*o.out) << " secret and backed up\n";
  return Finish(kIssueSuccess, out, err);
}

// The one code of the input, or the exit code and message of why there is
// none to sign.
struct OneCode {
  // Set exactly when exitCode is kIssueSuccess.
  std::optional<CodeRecord> record;
  // When this is another code, its message has already been written to err, and the caller only
  // returns it.
  int exitCode = kIssueSuccess;
};

// Takes the code from a picture, from standard input or from the operand, in that order of
// precedence; RunSign has already refused a picture together with an operand. All three go through
// add and so end in the same checks for none and for more than one.
OneCode ReadOneCode(const Options& o, std::istream& in, std::ostream& err) {
  std::vector<CodeRecord> records;
  auto add = [&](const FoundCode& found) {
    // Two records are enough to know that there is more than one, so further codes are not
    // decoded.
    if (records.size() < 2) records.push_back(ReadCode(found));
  };
  if (o.image) {
    const PictureCodes found = ReadPictureCodes(*o.image);
    if (!found.error.empty()) {
      err << kProgram << ": " << ShowableArgument(*o.image) << ": " << found.error << "\n";
      return {std::nullopt, kIssueMalformed};
    }
    for (const std::string& text : found.texts) add(FoundCode{WithoutWhiteSpace(text)});
  } else if (o.operands.empty() || o.operands.front() == "-") {
    CodeStream codes(add);
    bool tooMuch = false;
    // The callback ends the reading when it returns true: once a second code has turned up, or
    // once the input exceeds kLongestInput. An endless input therefore does not keep the run
    // going.
    const std::string error = ReadCodes(in, codes, [&](std::uint64_t bytesRead) {
      tooMuch = bytesRead > kLongestInput;
      return tooMuch || records.size() > 1;
    });
    if (!error.empty()) return {std::nullopt, Fail(err, kIssueMalformed, error)};
    // With two codes already found, the message about more than one code further down is the more
    // exact one, so the size is not reported.
    if (tooMuch && records.size() < 2) {
      return {std::nullopt, Fail(err, kIssueMalformed,
                                 "more than " + std::to_string(kLongestInput) +
                                     " bytes on standard input, more than one machine code "
                                     "takes however it is folded")};
    }
  } else {
    // An operand goes through a CodeStream as standard input does, so both are split into codes by
    // the same rules, and an argument holding two codes is refused as well.
    CodeStream codes(add);
    codes.Add(o.operands.front());
    codes.End();
  }
  if (records.empty()) return {std::nullopt, Fail(err, kIssueMalformed, "no machine code given")};
  if (records.size() > 1) {
    return {std::nullopt, Fail(err, kIssueMalformed,
                               "more than one machine code given: each registration code is "
                               "signed for exactly one code")};
  }
  return {std::move(records.front()), kIssueSuccess};
}

// Which reading of `record` to sign: the only one, or the one --name
// names. Says why there is none.
std::optional<std::size_t> ChooseReading(const CodeRecord& record, const Options& o, int& exitCode,
                                         std::ostream& err) {
  // None of these can be settled by --name, so they are checked before it. The exit code follows
  // the order error, damage, ambiguous text when several hold.
  if (!record.error.empty() || !record.damage.empty() || record.textAmbiguous) {
    NoteRecord(record, kProgram, err);
    exitCode = !record.error.empty()    ? kIssueMalformed
               : !record.damage.empty() ? kIssueDamaged
                                        : kIssueAmbiguous;
    return std::nullopt;
  }
  const std::size_t count = record.separators.size();
  std::vector<std::string> names;
  // The record's names are in the code page while --name is UTF-8, so they are converted before
  // the two are compared.
  for (std::size_t i = 0; i < count; ++i) names.push_back(AnsiToUtf8(record.Name(i)));
  // A given --name must match even when there is only one reading; the single reading is taken
  // unasked only without the option.
  if (o.name) {
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == *o.name) return i;
    }
  } else if (count == 1) {
    return 0;
  }
  // Reached when --name matches no reading, or when it is missing and there is not exactly one.
  // The notes on the record come first, then the reason for not signing.
  if (count > 1) NoteRecord(record, kProgram, err);
  std::string readings;
  for (std::size_t i = 0; i < count; ++i) {
    // Puts ", " between the readings and " or " before the last: three come out as "A, B or C",
    // two as "A or B".
    readings += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + QuotedShowableUtf8(record.Name(i));
  }
  if (!o.name) {
    exitCode = Fail(err, kIssueAmbiguous,
                    "not signed: the code reads as the name " + readings +
                        "; --name NAME says which the customer registered");
  } else {
    // A name that matches none of several readings leaves the code ambiguous; one that differs
    // from the only reading makes it not signable.
    exitCode =
        Fail(err, count > 1 ? kIssueAmbiguous : kIssueNotSignable,
             "not signed: --name " + ShowableArgument(*o.name) +
                 (count > 1 ? " is none of the code's readings, " : " is not the code's name, ") +
                 (count > 1 ? "" : "which is ") + readings);
  }
  return std::nullopt;
}

// Whether the identifier is the secondary one, by the forms it fits and
// the option given; nullopt after saying why it cannot be told.
std::optional<bool> IsSecondary(std::string_view identifier, const Options& o, std::ostream& err) {
  // Primary here means any rule but kSecondary: drive, unit serial or fallback. The options can
  // choose between forms that fit but cannot force one that does not.
  const std::vector<IdentifierReading> readings = ReadIdentifier(identifier);
  const auto isSecondary = [](const IdentifierReading& r) {
    return r.rule == MachineIdRule::kSecondary;
  };
  const bool fitsSecondary = std::any_of(readings.begin(), readings.end(), isSecondary);
  // Some reading is not secondary. For an empty list all_of is true, so both flags are false, and
  // the test for no readings must come before those that blame an option.
  const bool fitsPrimary = !std::all_of(readings.begin(), readings.end(), isSecondary);
  const std::string shown = QuotedShowableUtf8(identifier);
  if (readings.empty()) {
    // The result of Fail is not used here or below: RunSign returns kIssueNotSignable for every
    // nullopt.
    Fail(err, kIssueNotSignable,
         "not signed: the identifier " + shown +
             " fits no form that the tool makes (another program's code, or one made with "
             "another key?)");
    return std::nullopt;
  }
  if (o.primary && !fitsPrimary) {
    Fail(err, kIssueNotSignable,
         "not signed: --primary, but the identifier " + shown +
             " fits the secondary form alone (processor and adapter: the dialog's 特殊处理, or a "
             "primary identifier too short)");
    return std::nullopt;
  }
  if (o.secondary && !fitsSecondary) {
    Fail(err, kIssueNotSignable,
         "not signed: --secondary, but the identifier " + shown +
             " fits no secondary form (processor and adapter)");
    return std::nullopt;
  }
  if (fitsPrimary && fitsSecondary && !o.primary && !o.secondary) {
    Fail(err, kIssueNotSignable,
         "not signed: the identifier " + shown +
             " fits both a primary form and the secondary one (processor and adapter): give "
             "--secondary if the customer's dialog had 特殊处理 on, else --primary");
    return std::nullopt;
  }
  // Three cases are left. If only the secondary form fits, !fitsPrimary gives true. If only
  // primary forms fit, --secondary has been refused above, so both sides are false. If both fit,
  // exactly one option was given, and o.secondary is the answer.
  return o.secondary || !fitsPrimary;
}

// The picture files --qr-png and --qr-svg ask for; false after saying
// which could not be written.
bool WritePictures(const std::string& text, const Options& o, std::ostream& err) {
  constexpr int kPngPixelsPerModule = 8;
  // Registration codes are ASCII, which the code page leaves as it is.
  const TModuleImage image = MachineCodeModuleImage(text);
  bool written = true;
  // Remembers a failure without returning, so the SVG is still tried when the PNG could not be
  // written, and each failure gets its own message. An empty error means success.
  auto report = [&](const std::string& error) {
    if (error.empty()) return;
    err << kProgram << ": " << EscapeControlCharacters(error) << "\n";
    written = false;
  };
  if (o.qrPng) report(WritePngPicture(image, *o.qrPng, kPngPixelsPerModule));
  if (o.qrSvg) report(WriteSvgPicture(image, *o.qrSvg));
  return written;
}

// The order is deliberate in effect: usage errors cost no access to the key, an unusable key ends
// the run before standard input is touched, and nothing is printed until the signature has been
// verified.
int RunSign(const Options& o, std::istream& in, std::ostream& out, std::ostream& err,
            std::chrono::sys_days today) {
  if (!o.key) return Fail(err, kIssueUsage, "sign: --key KEY_FILE names the private key");
  if (o.out) return Fail(err, kIssueUsage, "--out is keygen's; sign prints the code");
  if (o.primary && o.secondary) {
    return Fail(err, kIssueUsage, "--primary and --secondary exclude each other");
  }
  if (o.operands.size() > 1) {
    return Fail(err, kIssueUsage,
                "one machine code a run: each registration code is signed for exactly one");
  }
  if (o.image && !o.operands.empty()) {
    return Fail(err, kIssueUsage, "--image PICTURE reads the code; give no CODE besides");
  }
  // ReadPictureCodes itself supplies the reason why pictures cannot be read, so the wording stays
  // in one place.
  if (o.image && !CanReadPictures()) return Fail(err, kIssueUsage, ReadPictureCodes("").error);
  // Standard output is refused as a picture's target because picture bytes would mix with the
  // registration code printed there. An empty path is refused along with it.
  for (const auto& picture : {o.qrPng, o.qrSvg}) {
    if (picture && (picture->empty() || ReachesStandardOutput(*picture))) {
      return Fail(err, kIssueUsage,
                  "a QR code picture goes to a file, not to standard output, which takes the "
                  "registration code");
    }
  }

  // Days since 1970-01-01. The content holds a day in 16 bits, so the range is 0 to 65535, and
  // 65535 is 2149-06-06. The check has to precede the cast below, which would otherwise wrap a
  // later date round to an early one.
  const long todayNumber = today.time_since_epoch().count();
  if (todayNumber < 0 || todayNumber > std::numeric_limits<std::uint16_t>::max()) {
    return Fail(err, kIssueUsage, "today's date is out of the registration code's reach");
  }
  RegistrationContent content;
  content.issuedDay = static_cast<std::uint16_t>(todayNumber);
  if (o.expires) {
    const std::optional<std::uint16_t> day = ReadDayText(*o.expires);
    if (!day) {
      return Fail(err, kIssueUsage,
                  "--expires " + ShowableArgument(*o.expires) +
                      ": not a date of the calendar written YYYY-MM-DD, from " + DayText(0) +
                      " to " + DayText(std::numeric_limits<std::uint16_t>::max()));
    }
    // Today itself is accepted, since the expiry day is the last valid one; only an earlier day is
    // past.
    if (*day < content.issuedDay) {
      return Fail(err, kIssueUsage,
                  "--expires " + *o.expires + " is past: today is " + DayText(content.issuedDay) +
                      " (UTC)");
    }
    content.expiresDay = *day;
  }
  if (o.features) {
    content.features = *o.features;
    // The features' rules, checked before anything is read.
    RegistrationContent featuresAlone;
    // Stands in for the identifier, which is not known yet, so that ContentProblem speaks of the
    // features and not of a missing identifier. The whole content is checked again once it is
    // filled.
    featuresAlone.identifier = "-";
    featuresAlone.features = *o.features;
    if (const std::string problem = ContentProblem(featuresAlone); !problem.empty()) {
      return Fail(err, kIssueUsage, "--features: " + problem);
    }
  }

  std::string error;
  std::optional<std::string> pem = ReadKeyFile(*o.key, error);
  if (!pem) return Fail(err, kIssueKeyUnusable, error);
  std::optional<SigningKey> key = SigningKey::FromPem(*pem, error);
  // Wipes the key's text whether or not it could be parsed; from here on only the SigningKey
  // object is used.
  Wipe(*pem);
  if (!key) return Fail(err, kIssueKeyUnusable, ShowableArgument(*o.key) + ": " + error);

  OneCode one = ReadOneCode(o, in, err);
  if (!one.record) return one.exitCode;
  const CodeRecord& record = *one.record;
  int exitCode = kIssueSuccess;
  // A nullopt comes with exitCode set by ChooseReading, and its message is already written.
  const std::optional<std::size_t> reading = ChooseReading(record, o, exitCode, err);
  if (!reading) return exitCode;
  const std::string_view identifier = record.Identifier(*reading);
  const std::string_view name = record.Name(*reading);
  const std::optional<bool> secondary = IsSecondary(identifier, o, err);
  if (!secondary) return kIssueNotSignable;

  content.identifier = std::string(identifier);
  content.secondary = *secondary;
  // The content takes only the hash of the name, while SignedMessage below is given the name
  // itself as well.
  content.nameHash = NameHash(name);
  // The first check of the complete content, with the identifier as decoded; the earlier one
  // covered the features alone.
  if (const std::string problem = ContentProblem(content); !problem.empty()) {
    return Fail(err, kIssueNotSignable, "not signed: " + problem);
  }
  const std::string message = SignedMessage(content, name);
  std::optional<Signature> signature = key->Sign(message, error);
  if (!signature) return Fail(err, kIssueKeyNotMade, "not signed: " + error);
  // A signature that its own key does not accept would reach the customer
  // as a registration refused.
  if (!VerifySignature(key->Public(), message, *signature)) {
    return Fail(err, kIssueKeyNotMade, "not signed: the signature made does not verify");
  }
  const RegistrationCode code{content, *signature};
  const std::string text = RegistrationText(code);

  if (o.json) {
    // ordered_json keeps the keys in the order they are set here, which is the order --help lists
    // them in.
    Json signed_ = Json::object();
    // The readable text may differ from the bytes, so each comes with its exact bytes in
    // hexadecimal.
    signed_["identifier"] = ShowableUtf8(identifier);
    signed_["identifier_hex"] = HexOfBytes(identifier);
    signed_["secondary"] = content.secondary;
    signed_["name"] = ShowableUtf8(name);
    signed_["name_hex"] = HexOfBytes(name);
    signed_["name_hash_hex"] = HexOfBytes(std::string_view(
        reinterpret_cast<const char*>(content.nameHash.data()), content.nameHash.size()));
    signed_["issued"] = DayText(content.issuedDay);
    signed_["expires"] = content.expiresDay ? Json(DayText(*content.expiresDay)) : Json(nullptr);
    signed_["features"] = content.features;
    signed_["registration"] = text;
    // dump throws on a string that is not valid UTF-8, so code page bytes must pass through
    // ShowableUtf8 or HexOfBytes before they are put into the object.
    out << signed_.dump() << "\n";
  } else {
    out << text << "\n";
  }
  // Flushed and tested before the pictures are written: no picture is made of a code that could
  // not be printed, and kIssuePictureFailed can promise that the code is on standard output.
  out.flush();
  if (!out) return Finish(kIssueOutputFailed, out, err);
  if ((o.qrPng || o.qrSvg) && !WritePictures(text, o, err)) return kIssuePictureFailed;
  return kIssueSuccess;
}

}  // namespace

// Takes the date from its caller instead of reading the clock, so the same arguments, input and
// day are judged alike. Help and version are answered before any usage error is looked at.
int RunMachineCodeIssue(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                        std::ostream& err, std::chrono::sys_days today) {
  const ParsedOptions parsed = ParseOptions(args);
  if (parsed.help) {
    out << Help();
    return Finish(kIssueSuccess, out, err);
  }
  if (parsed.version) {
    out << kProgram << " " << MACHINECODE_VERSION << "\n";
    return Finish(kIssueSuccess, out, err);
  }
  if (!parsed.error.empty()) return Fail(err, kIssueUsage, parsed.error);
  const Options& o = parsed.options;
  if (o.command == "keygen") return RunKeygen(o, out, err);
  if (o.command == "sign") return RunSign(o, in, out, err, today);
  if (o.command.empty()) {
    // Without a command the help goes to the error stream and the run counts as a usage error,
    // unlike --help, which prints to standard output and succeeds.
    err << kProgram << ": keygen or sign?\n" << Help();
    return kIssueUsage;
  }
  return Fail(err, kIssueUsage,
              "unknown command " + ShowableArgument(o.command) + " (keygen or sign)");
}

}  // namespace mc
