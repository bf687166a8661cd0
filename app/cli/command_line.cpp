/*
 * Turns the arguments of one run into one result: the help, the version, a registration check, a
 * stability report, an explanation, or a machine code with its QR code. Parse first collects the
 * options and refuses combinations that contradict each other; RunMachineCodeCli then takes the
 * first result that applies and returns its exit code. A code is made through the dialog form when
 * something is left to ask at a terminal, and by MakeMachineCode otherwise. Both ways fill one
 * QrCodeShown, which decides the exit code once the code is printed. Results go to `out`, messages
 * to `err`.
 */
#include "app/cli/command_line.h"

#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>
#include <variant>

#include "app/cli/explain_report.h"
#include "app/cli/output_file.h"
#include "app/cli/terminal_toolkit.h"
#include "app/hard.h"
#include "app/machine_code.h"
#include "app/registration_check.h"
#include "app/texts.h"
#include "app/contacts.h"
#include "issuer/registration_days.h"
#include "machineid/system.h"
#include "text/showable.h"
#include "version.h"

namespace mc {

namespace {

// Ends with the heading of the exit codes because Help appends the rows of kEndings right after
// it. The limits are typed out here, so a change to kMostReadings or to the lower bound in
// ParseReadings needs the same change in both languages.
constexpr std::string_view kHelp =
    "用法：machinecode [--yes] [--name 名字] [--special]\n"
    "      machinecode --explain [--json] [--special]\n"
    "      machinecode --check-stability [次数] [--json] [--special]\n"
    "      machinecode --check-registration 注册码 --name 名字 [--public-key 公钥]\n"
    "为本机和注册名生成机器码。\n"
    "\n"
    "  -y, --yes          确认此电脑是您最终要用的电脑（不再询问）\n"
    "  -n, --name 名字    要注册的名字（去掉首尾空格后至少5个字节、最多1048576个字节，\n"
    "                     汉字算2个）；名字为 - 时从标准输入读取一行（区域设置的字符集），\n"
    "                     在终端中则先确认电脑再提示输入名字\n"
    "  -s, --special      特殊处理：改用第二种机器标识\n"
    "      --qr           在终端（标准错误）中以二维码显示机器码\n"
    "      --qr-png 文件  把机器码的二维码存为 PNG 图片\n"
    "      --qr-svg 文件  把机器码的二维码存为 SVG 图片\n"
    "                     （两种图片：已有的文件整个替换并保留权限；链接、设备、FIFO\n"
    "                     写入原处；不能是文件夹或标准输出）\n"
    "  -e, --explain      列出机器标识的各个来源及其取值或为空的原因（不生成机器码）\n"
    "      --check-stability [次数]\n"
    "                     在各个处理器上轮流读取各来源若干次（2 到 10000，默认20次）并比较，\n"
    "                     判断生成机器码的标识是否稳定（不生成机器码）\n"
    "      --json         以 JSON 输出 --explain 或 --check-stability 的结果\n"
    "      --check-registration 注册码\n"
    "                     检查注册码是否为此名字和本机签发、未过期（不生成机器码）；\n"
    "                     注册码为 - 时从标准输入读取\n"
    "      --public-key 公钥  用此公钥检查，而不用程序内置的公钥\n"
    "  -h, --help         显示本说明\n"
    "      --version      显示版本\n"
    "\n"
    "Usage: machinecode [--yes] [--name NAME] [--special]\n"
    "  or:  machinecode --explain [--json] [--special]\n"
    "  or:  machinecode --check-stability [N] [--json] [--special]\n"
    "  or:  machinecode --check-registration CODE --name NAME [--public-key KEY]\n"
    "Makes the machine code of this computer for the name to register.\n"
    "\n"
    "  -y, --yes          confirm that this is the computer to register (no prompt)\n"
    "  -n, --name NAME    the name to register (5 to 1048576 bytes after trimming,\n"
    "                     a Chinese character counts 2); - reads it from the first\n"
    "                     line of standard input (in the locale's character set),\n"
    "                     or at a terminal asks for the confirmation and then\n"
    "                     prompts for the name\n"
    "  -s, --special      the check box 特殊处理: use the second form of identifier\n"
    "      --qr           draw the machine code as a QR code on standard error (in\n"
    "                     colour where it is a terminal, unless NO_COLOR is set or\n"
    "                     TERM=dumb)\n"
    "      --qr-png FILE  write the QR code as a PNG picture\n"
    "      --qr-svg FILE  write the QR code as an SVG picture\n"
    "                     (either picture: a file there is replaced whole, its mode\n"
    "                     kept; a link, device or FIFO is written into; not a\n"
    "                     folder, not standard output)\n"
    "  -e, --explain      show each source of the machine identifier with its value\n"
    "                     or why it is empty, and the rule used (makes no code)\n"
    "      --check-stability [N], --check-stability=N\n"
    "                     read every source N times (2 to 10000, default 20), on each processor\n"
    "                     in turn, compare, and say whether the identifier that the\n"
    "                     code is made from holds (makes no code)\n"
    "      --json         --explain, or --check-stability, as JSON\n"
    "      --check-registration CODE\n"
    "                     check that the registration code was signed for NAME and\n"
    "                     this computer, and has not expired (makes no code); - reads\n"
    "                     it from standard input\n"
    "      --public-key KEY  check with this public key (as machinecode-issue keygen\n"
    "                     prints it) instead of the one built in\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "Standard output gets the machine code and a newline and nothing else, at a\n"
    "terminal too: the questions, the QR code, the contacts and every message go\n"
    "to standard error. Without --yes and --name the program asks at the\n"
    "terminal; a name of 4095 bytes or more is cut by the terminal and refused\n"
    "there: give it with --name - from a file. Ctrl+D at a question ends the run.\n"
    "\n"
    "退出码 / exit codes:\n";

// What Parse found on the command line. An empty optional means that the option was not given,
// which differs from an option given with an empty value: --name "" still counts as a name.
struct Arguments {
  bool yes = false;
  bool special = false;
  bool help = false;
  bool version = false;
  bool explain = false;
  bool checkStability = false;
  // Keeps this default when --check-stability comes without a count.
  int readings = kDefaultStabilityReadings;
  bool json = false;
  bool qr = false;
  std::optional<std::string> qrPng, qrSvg;
  std::optional<std::string> name;
  std::optional<std::string> registration, publicKey;
};

// The most of standard input that --check-registration - reads: a
// registration code is a few hundred characters.
constexpr std::size_t kRegistrationInputLimit = 64 * 1024;

// The length test in ParseReadings admits five digits, just enough for this value; a larger limit
// of six digits needs that test widened.
constexpr int kMostReadings = 10000;

// Takes plain decimal digits only, so a sign or a space is refused. `readings` can be overwritten
// even where the result is false: "1" stores 1 and then fails the range test.
bool ParseReadings(const std::string& text, int& readings) {
  // Five digits at most keep std::stoi from throwing on overflow, 99999 being the largest value
  // that reaches it. Leading zeros count towards the length: 00020 is read as 20, 000020 is
  // refused.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  readings = std::stoi(text);
  return readings >= 2 && readings <= kMostReadings;
}

// Fills `parsed`; returns an error text for a usage error, empty otherwise.
std::string Parse(const std::vector<std::string>& args, Arguments& parsed) {
  // A repeated option overwrites its earlier value. A branch that takes a value moves i past it,
  // so the value is not parsed as an option itself: --name --yes gives the name "--yes".
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-y" || arg == "--yes") {
      parsed.yes = true;
    } else if (arg == "-s" || arg == "--special") {
      parsed.special = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "-e" || arg == "--explain") {
      parsed.explain = true;
    } else if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--check-stability" || arg.starts_with("--check-stability=")) {
      parsed.checkStability = true;
      std::string count;
      // An argument longer than the bare option must be the form with =, as the starts_with test
      // demands the sign. The count is what follows it and may be empty.
      if (arg.size() > std::strlen("--check-stability")) {
        count = arg.substr(std::strlen("--check-stability="));
      } else if (i + 1 < args.size() && !args[i + 1].empty() &&
                 args[i + 1].find_first_not_of("0123456789") == std::string::npos) {
        // The count is optional, so the next argument is taken only if it is all digits. After
        // --check-stability 50 the 50 is used up here; after --check-stability --json the loop
        // still sees --json.
        count = args[++i];
      }
      // An empty count is an error only after the = sign. The bare option ends in y, so it skips
      // the parsing and the default stays.
      if (!count.empty() || arg.back() == '=') {
        if (!ParseReadings(count, parsed.readings)) {
          return "读取次数应为 2 到 " + std::to_string(kMostReadings) +
                 " / the number of readings must be 2 to " + std::to_string(kMostReadings) + ": " +
                 ShowableArgument(count);
        }
      }
    } else if (arg == "--qr") {
      parsed.qr = true;
    } else if (arg == "--check-registration" || arg == "--public-key") {
      // Any value counts here, even an empty one. A registration code of - is resolved later, by
      // CheckRegistrationHere.
      if (i + 1 >= args.size())
        return "选项 " + arg + " 需要一个值 / option " + arg + " needs a value";
      (arg == "--public-key" ? parsed.publicKey : parsed.registration) = args[++i];
    } else if (arg == "-n" || arg == "--name" || arg == "--qr-png" || arg == "--qr-svg") {
      if (i + 1 >= args.size())
        return "选项 " + arg + " 需要一个值 / option " + arg + " needs a value";
      const std::string& value = args[++i];
      // An empty path is refused because QrCodeRequest carries an unset path as an empty string,
      // and the two could not be told apart there. An empty name is let through.
      if (arg != "--name" && arg != "-n" && value.empty()) {
        return "选项 " + arg + " 需要一个文件名 / option " + arg + " needs a file name";
      }
      if (arg == "--qr-png") {
        parsed.qrPng = value;
      } else if (arg == "--qr-svg") {
        parsed.qrSvg = value;
      } else {
        parsed.name = value;
      }
    } else if (arg.starts_with("--name=")) {
      // Skips the seven characters of --name=. The rest may be empty, or - for standard input.
      parsed.name = arg.substr(7);
    } else {
      return "未知参数 / unknown argument: " + ShowableArgument(arg);
    }
  }
  // The reports make no code: what would make or show one has no place there.
  const bool report = parsed.explain || parsed.json || parsed.checkStability;
  // The loop only records the options; conflicts are judged after it, so the order in which the
  // options were given does not matter.
  if (parsed.explain && parsed.checkStability) {
    return "--explain 与 --check-stability 只能选一个 / --explain and --check-stability "
           "exclude each other";
  }
  // --json alone counts as a report too, since RunMachineCodeCli then prints the explanation.
  // --special stays allowed, as it selects the identifier to report on.
  if (report && (parsed.yes || parsed.name || parsed.qr || parsed.qrPng || parsed.qrSvg)) {
    return "--explain、--check-stability 不生成机器码，不能与 --yes、--name、--qr 同用 / "
           "--explain and --check-stability make no code: they take no --yes, --name or --qr";
  }
  if (parsed.registration) {
    if (!parsed.name) {
      return "--check-registration 需要 --name 名字 / --check-registration needs --name NAME";
    }
    if (report || parsed.yes || parsed.special || parsed.qr || parsed.qrPng || parsed.qrSvg) {
      return "--check-registration 不生成机器码，不能与 --yes、--special、--qr、--explain 同用 / "
             "--check-registration makes no code: it takes no --yes, --special, --qr, "
             "--explain or --check-stability (the registration code says which identifier "
             "it was issued for)";
    }
    // One stream cannot serve both: the name takes its first line, while CheckRegistrationHere
    // reads the code up to the end of the input.
    if (*parsed.registration == "-" && *parsed.name == "-") {
      return "注册码和名字不能都从标准输入读取 / the registration code and the name cannot "
             "both come from standard input";
    }
  } else if (parsed.publicKey) {
    return "--public-key 只用于 --check-registration / --public-key goes with "
           "--check-registration";
  }
  // The first test is needed because two unset optionals compare equal. The paths are compared as
  // text.
  if (parsed.qrPng && parsed.qrPng == parsed.qrSvg) {
    return "--qr-png 与 --qr-svg 不能是同一个文件 / --qr-png and --qr-svg name the same file: " +
           *parsed.qrPng;
  }
  // Standard output holds the code: a picture there would corrupt it. "-"
  // names it, as --name - names standard input.
  for (const auto& [option, picture] :
       {std::pair{"--qr-png", parsed.qrPng}, {"--qr-svg", parsed.qrSvg}}) {
    // Tested while parsing, so that a run with such a path ends before any code is made or
    // printed.
    if (picture && (*picture == "-" || ReachesStandardOutput(*picture))) {
      return "图片不能写到标准输出，标准输出用于机器码 / the picture cannot go to standard "
             "output, which holds the machine code: " +
             std::string(option) + " " + *picture;
    }
  }
  return {};
}

// The help, its exit codes from the one table of them.
std::string Help() {
  std::string help(kHelp);
  for (const EndingRow& row : kEndings) {
    const std::string number = std::to_string(row.exitCode);
    // Pads the number to three columns: 0 gets two spaces after it, 12 gets one. The subtraction
    // is unsigned, so an exit code of four digits would ask for a huge string and throw; the codes
    // must stay below 1000.
    help += "  " + number + std::string(3 - number.size(), ' ') + std::string(row.chinese) +
            "\n     " + std::string(row.english) + "\n";
  }
  return help;
}

// The result panel around the code: what to do with it on standard error,
// the code itself on standard output, where it stays alone.
void PrintResultPanel(std::ostream& out, std::ostream& err, const std::string& code) {
  err << "\n"
      << texts::kLabel2 << ContactEmailAddress << "\n"
      << texts::Label4Caption() << "\n"
      << texts::Label5Caption() << "\n"
      << TerminalLines(texts::kLabel3) << "\n\n";
  // Flushed before the code is written, so that the instructions stand above it where both streams
  // reach the same terminal.
  err.flush();
  out << code << "\n";
  // Flushed as well, so that the code is out before the QR code is drawn on the other stream.
  out.flush();
}

// Where any picture failed, what became of each, so that none is taken
// for written.
int ReportPictures(const std::vector<PictureResult>& results, std::ostream& err) {
  bool failed = false;
  for (const PictureResult& result : results) failed |= !result.error.empty();
  // Success is silent, and an empty list counts as success. With one picture written and one
  // failed, the loop below prints a line for each and the run ends with kExitPictureNotWritten.
  if (!failed) return kExitSuccess;
  for (const PictureResult& result : results) {
    if (result.error.empty()) {
      err << "machinecode: 二维码图片已写入 / QR picture written: " << ShowableArgument(result.path)
          << "\n";
    } else {
      err << "machinecode: 二维码图片未能写入 / QR picture not written: "
          << ShowableArgument(result.error) << "\n";
    }
  }
  return kExitPictureNotWritten;
}

// The main dialog at a terminal, asking what the arguments leave open, a
// name again after a refusal of the name. The exit code where it makes no
// code; else nullopt, with the code and the result panel printed and the
// QR code shown where asked.
std::optional<int> RunDialog(const Arguments& parsed, const QrCodeRequest& qrCode, std::istream& in,
                             std::ostream& out, std::ostream& err, const MachineAccess& machine,
                             QrCodeShown& shown) {
  // The toolkit plays the part of the dialog's controls: this function fills them, and the form
  // works on them. It must outlive the form, which is why it is declared first.
  TerminalToolkit toolkit(in, err, {.assumeYes = parsed.yes, .qrCode = qrCode});
  Tfrm_getuserinfo form(toolkit, machine.sources);
  form.FormCreate();
  // The controls are filled after FormCreate, so the arguments have the last word over anything it
  // sets.
  if (parsed.name) toolkit.SetText(Control::edit_name, *parsed.name);
  toolkit.SetChecked(Control::chk_CM, parsed.special);

  // A name from the arguments is not asked for again. If it is refused, the loop ends, since
  // another round would only try the same name.
  const bool askForName = !parsed.name;
  // A starting value only: the loop runs at least once and assigns the outcome before anything
  // reads it.
  OkOutcome outcome = OkOutcome::Declined();
  for (;;) {
    if (askForName) toolkit.RequestName();
    outcome = form.btn_okClick();
    const bool nameRefused =
        outcome.end == OkOutcome::End::kRefused && IsAboutTheName(outcome.refusal);
    // Another round needs all three: the name itself was refused, the user may type a new one, and
    // the input is still open. Without the last test, an ended input could bring the same refusal
    // again and again.
    if (!(nameRefused && askForName && !toolkit.InputEnded())) break;
  }

  // Looked at before the outcome, so that a question left open by Ctrl+D is not reported as a
  // declined confirmation or a refused name. A code that was made still counts, even if the input
  // ended by then.
  if (toolkit.InputEnded() && outcome != OkOutcome::CodeMade()) {
    err << "\nmachinecode: 输入已结束，问题没有得到回答 / standard input ended before the "
           "question was answered (Ctrl+D)\n";
    return kExitInputEnded;
  }
  // Both endings without a code return here, so what follows can rely on edt holding the code.
  switch (outcome.end) {
    case OkOutcome::End::kDeclined: return kExitDeclined;
    case OkOutcome::End::kRefused: return ExitCodeOf(outcome.refusal);
    case OkOutcome::End::kCodeMade: break;
  }
  PrintResultPanel(out, err, toolkit.GetText(Control::edt));
  // The QR button of the result panel, pressed for the user.
  if (qrCode.Wanted()) {
    // LastQrCode is read after the click that produces it. `shown` is left untouched when no QR
    // code was asked for.
    form.Button1Click();
    shown = toolkit.LastQrCode();
  }
  return std::nullopt;
}

// --check-registration: the verdict on standard error, what a code that
// fits carries on standard output.
int CheckRegistrationHere(const Arguments& parsed, std::istream& in, std::ostream& out,
                          std::ostream& err, const MachineAccess& machine) {
  // A copy, since - is replaced by the text read from standard input.
  std::string registration = *parsed.registration;
  if (registration == "-") {
    registration.clear();
    char chunk[4096];
    // A short last chunk makes read fail although it delivered bytes, so gcount is tested as well.
    // With 5000 bytes the first pass appends 4096, the second 904, and the third gets none and
    // ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      registration.append(chunk, static_cast<std::size_t>(in.gcount()));
      // Tested after each chunk, so an endless input is given up at most one chunk past the limit.
      // Exactly 65536 bytes still pass.
      if (registration.size() > kRegistrationInputLimit) {
        err << "machinecode: 标准输入超过 " << kRegistrationInputLimit
            << " 个字节，不是注册码 / --check-registration -: standard input holds more than "
            << kRegistrationInputLimit << " bytes, more than any registration code\n";
        return kExitRegistrationMalformed;
      }
    }
  }
  PublicKey key;
  // A key from the arguments replaces the built-in one, which is then not looked up at all. An
  // unreadable key is the caller's usage error; a missing built-in key means that no check can be
  // made, hence the different exit codes.
  if (parsed.publicKey) {
    std::string error;
    const std::optional<PublicKey> given = ReadPublicKeyText(*parsed.publicKey, error);
    if (!given) {
      err << "machinecode: 公钥无法使用 / --public-key: " << ShowableArgument(error) << "\n";
      return kExitUsage;
    }
    key = *given;
  } else {
    std::variant<PublicKey, std::string> builtIn = BuiltInRegistrationKey();
    if (const std::string* why = std::get_if<std::string>(&builtIn)) {
      err << "machinecode: 无法检查注册码 / registration codes cannot be checked: " << *why << "\n";
      return kExitRegistrationUnavailable;
    }
    key = std::get<PublicKey>(builtIn);
  }
  // The day number has 16 bits. Counted from 1970, 65535 days reach into 2149, which is the range
  // that the message names.
  const std::optional<std::uint16_t> today = TodayUtc();
  if (!today) {
    err << "machinecode: 系统时钟不在 1970 到 2149 年之间 / the system clock is outside 1970 "
           "to 2149\n";
    return kExitRegistrationUnavailable;
  }
  const RegistrationCheck check =
      CheckRegistration(registration, *parsed.name, key, machine.sources, *today);
  // A failure is one of two kinds. A Refusal brings its whole message; a RegistrationVerdict is
  // printed with the Chinese text of its exit code in front of check.message.
  if (check.failure) {
    if (const Refusal* refusal = std::get_if<Refusal>(&*check.failure)) {
      err << refusal->message << "\n";
      return ExitCodeOf(refusal->kind);
    }
    const int exitCode = ExitCodeOf(std::get<RegistrationVerdict>(*check.failure));
    // Uses the table that Help prints, so both show the same wording. An exit code without a row
    // gets no prefix, and one with two rows would get both.
    for (const EndingRow& row : kEndings) {
      if (row.exitCode == exitCode) err << "machinecode: " << row.chinese << " / ";
    }
    err << ShowableArgument(check.message) << "\n";
    return exitCode;
  }
  // Relies on CheckRegistration setting `code` whenever it reports no failure.
  const RegistrationContent& content = check.code->content;
  out << "registration: fits this name and this computer\n"
      << "issued: " << DayText(content.issuedDay) << "\n"
      << "expires: "
      << (content.expiresDay ? DayText(*content.expiresDay) + " (valid through that day, UTC)"
                             : std::string("never"))
      << "\n"
      << "features: " << content.features << "\n";
  err << "machinecode: 注册码有效 / the registration code fits this name and this computer\n";
  return kExitSuccess;
}

}  // namespace

// The struct refers to the sources without owning them, so they must outlive it. The two functions
// capture nothing and fetch the sources when called; the processors are listed only when a
// stability check runs.
MachineAccess SystemMachineAccess() {
  return {SystemMachineIdSources(),
          [](bool special) { return ExplainMachineId(SystemMachineIdSources(), special); },
          [](bool special, int readings) {
            return CheckStability(SystemMachineIdSources(), SystemProcessors(), special, readings);
          }};
}

// The order of the tests decides which option wins: help, version, registration check, stability
// check, explanation, and the code last. The help is answered before a name is read from standard
// input.
int RunMachineCodeCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool stdinIsTerminal, const MachineAccess& machine,
                      QrTerminal qrTerminal) {
  Arguments parsed;
  // Parse judges the whole command line first, so a usage error wins even when --help is among the
  // arguments.
  if (const std::string error = Parse(args, parsed); !error.empty()) {
    err << "machinecode: " << error << "\n(machinecode --help)\n";
    return kExitUsage;
  }
  if (parsed.help) {
    out << Help();
    return kExitSuccess;
  }
  // --name -: the name is the first line of standard input, as UTF-8, for
  // names longer than an argument may be. At a terminal that is the prompt,
  // after the confirmation, as without --name.
  if (parsed.name && *parsed.name == "-" && stdinIsTerminal) {
    parsed.name.reset();
  } else if (parsed.name && *parsed.name == "-") {
    std::string line;
    // Only a complete line goes on as the name. The other two cases end the run, each with its own
    // exit code, so that a caller can tell a missing name from one that is too long.
    switch (ReadBoundedLine(in, line, kNameLineLimit)) {
      case LineEnd::kInputEnded:
        err << "machinecode: 标准输入中没有名字 / --name -: standard input holds no name\n";
        return kExitUsage;
      case LineEnd::kTooLong:
        // Whatever the line holds (NUL bytes from /dev/zero too): what
        // follows its first bytes was never read.
        err << "machinecode: 标准输入的第一行超过 " << kNameLineLimit << " 个字节，名字最多 "
            << kMaximumNameBytes
            << " 个字节 / --name -: the first line of standard input is longer than "
            << kNameLineLimit << " bytes; a name takes at most " << kMaximumNameBytes
            << " bytes in code page 936\n";
        return kExitNameTooLong;
      case LineEnd::kLine: parsed.name = line; break;
    }
  }
  if (parsed.version) {
    out << "machinecode " << MACHINECODE_VERSION << "\n";
    return kExitSuccess;
  }
  if (parsed.registration) return CheckRegistrationHere(parsed, in, out, err, machine);
  if (parsed.checkStability) {
    const StabilityReport report = machine.checkStability(parsed.special, parsed.readings);
    if (parsed.json) {
      PrintStabilityJson(report, out);
    } else {
      PrintStability(report, out);
    }
    // The report is already printed, so it is there to read even when the run ends in failure. A
    // shortfall that maps to a refusal sets the exit code ahead of the verdict on stability.
    if (const std::optional<Refusal> refusal = RefusalOf(report.shortfall)) {
      return ExitCodeOf(refusal->kind);
    }
    return report.stable ? kExitSuccess : kExitUnstable;
  }
  // --json reaches this point only without --check-stability, and then means the explanation as
  // JSON.
  if (parsed.explain || parsed.json) {
    const MachineIdExplanation explanation = machine.explain(parsed.special);
    if (parsed.json) {
      PrintExplanationJson(explanation, out);
    } else {
      PrintExplanation(explanation, parsed.special, out);
    }
    // Success whatever the explanation holds: an empty source is something to show here, not a
    // failure of the run.
    return kExitSuccess;
  }

  // At a terminal only --yes together with a name leaves nothing to ask. --yes alone still needs
  // the name, and a name alone still needs the confirmation.
  const bool interactive = stdinIsTerminal && !(parsed.yes && parsed.name);
  // Without a terminal the name must come with the call; the confirmation
  // is checked first.
  if (!interactive && parsed.yes && !parsed.name) {
    err << "machinecode: 需要 --name 名字 / --name NAME is required when standard input is not "
           "a terminal\n";
    return kExitUsage;
  }
  // An empty path stands for a picture that was not asked for.
  const QrCodeRequest qrCode{.onTerminal = parsed.qr,
                             .terminal = qrTerminal,
                             .pngPath = parsed.qrPng.value_or(""),
                             .svgPath = parsed.qrSvg.value_or("")};
  QrCodeShown shown;
  if (interactive) {
    const std::optional<int> noCode = RunDialog(parsed, qrCode, in, out, err, machine, shown);
    // A value is the exit code of a run that made no code. With nullopt, the code and the result
    // panel are already printed, and only the QR code is left to report on.
    if (noCode) return *noCode;
  } else {
    // Nobody can answer the question here, so the missing confirmation counts as a refusal to
    // confirm and no code is made.
    if (!parsed.yes) {
      err << texts::kPromptCaption << "：" << texts::kConfirmComputer << "\n"
          << "标准输入不是终端，无法确认：确认后请加 --yes 运行。\n"
          << "Standard input is not a terminal: confirm with --yes.\n";
      return kExitDeclined;
    }
    // The name is set at this point: --yes was given, and --yes without a name has already
    // returned above.
    const std::variant<std::string, Refusal> made =
        MakeMachineCode(machine.sources, *parsed.name, parsed.special);
    if (const Refusal* refusal = std::get_if<Refusal>(&made)) {
      err << refusal->message << "\n";
      return ExitCodeOf(refusal->kind);
    }
    const std::string& code = std::get<std::string>(made);
    // Written before the QR code is tried, so a failure there leaves the code on standard output
    // and changes only the exit code.
    out << code << "\n";
    if (qrCode.Wanted()) shown = ShowQrCode(code, qrCode, err);
  }
  // Checked before the single pictures, because a code that does not fit a QR code concerns all of
  // them.
  if (shown.tooLong) {
    err << "machinecode: " << ShowableArgument(texts::kCodeTooLongForQr) << "\n";
    return kExitQrCodeFailed;
  }
  return ReportPictures(shown.pictures, err);
}

}  // namespace mc
