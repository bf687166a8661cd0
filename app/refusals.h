// Why no machine code is made, why a registration code does not fit, and
// every way a run of the tool ends, with the number each front end gives
// it: machinecode's exit code and, for a refusal or a registration's
// verdict, libmachinecode's status, which is the same number. --help, the
// manual pages and the README list the exit codes of this table.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "machineid/sources.h"

namespace mc {

// Why the tool makes no code for a name on this machine.
enum class RefusalKind {
  kNameTooShort,      // fewer than 5 bytes after trimming, or only characters that show nothing
  kNameNotEncodable,  // a character the ANSI code page cannot hold
  kNameHasControlCharacter,  // a line break, tab or other control character inside
  kNameTooLong,              // longer than the name limit
  kRightsMissing,            // a hardware identifier needs rights the process lacks
  kProcessorOutOfReach,      // the process may not run on processor 0, which P is read on
  kMachineNotVisible,        // the process sees no disk and no adapter of the machine
  // (the last: EveryRefusalEndsOnce counts up to it)
};

// Why a registration code does not fit this name on this machine (where it
// fits, the check succeeds; where the name or the machine is refused, the
// refusal says why).
enum class RegistrationVerdict {
  kMalformed,     // no registration code: mistyped, cut short, or another kind of text
  kForged,        // the signature does not verify: another vendor's key, or a field changed
  kOtherName,     // issued for another name
  kOtherMachine,  // issued for another machine identifier
  kExpired,       // past its last valid day
  kUnavailable,   // no public key to check it with
  // (the last: EveryVerdictEndsOnce counts up to it)
};

// A refusal and the message that tells the user why, and what to do.
struct Refusal {
  RefusalKind kind;
  std::string message;
};

// Whether a refusal is about the name, which the user can change and try
// again, rather than about where the tool runs.
constexpr bool IsAboutTheName(RefusalKind kind) {
  return kind == RefusalKind::kNameTooShort || kind == RefusalKind::kNameNotEncodable ||
         kind == RefusalKind::kNameHasControlCharacter || kind == RefusalKind::kNameTooLong;
}

// What the chosen identifier rests on and could not be read here, as a
// refusal: a machine out of sight first, since neither rights nor another
// processor would show the machine to a process that cannot see it.
// nullopt where nothing is missing.
std::optional<Refusal> RefusalOf(const SourceShortfall& shortfall);

// machinecode's exit codes.
enum CliExitCode : int {
  kExitSuccess = 0,
  kExitDeclined = 1,
  kExitUsage = 2,
  kExitNameTooShort = 3,
  kExitNameNotEncodable = 4,
  kExitRightsMissing = 5,
  kExitQrCodeFailed = 6,
  kExitProcessorOutOfReach = 7,
  kExitUnstable = 8,
  kExitNameHasControlCharacter = 9,
  kExitPictureNotWritten = 10,
  kExitOutputFailed = 11,
  kExitMachineNotVisible = 12,
  kExitNameTooLong = 13,
  kExitInputEnded = 14,
  kExitOutOfResources = 15,
  // 16 to 20 are left out: libmachinecode's MC_MALFORMED_CODE is 20.
  kExitRegistrationMalformed = 21,
  kExitRegistrationForged = 22,
  kExitRegistrationOtherName = 23,
  kExitRegistrationOtherMachine = 24,
  kExitRegistrationExpired = 25,
  kExitRegistrationUnavailable = 26,
};

struct EndingRow {
  int exitCode;
  std::optional<RefusalKind> refusal;          // the refusal that ends so, if any
  std::optional<RegistrationVerdict> verdict;  // the registration's verdict that ends so, if any
  std::string_view chinese;                    // what --help says
  std::string_view english;
};

inline constexpr EndingRow kEndings[] = {
    {kExitSuccess, std::nullopt, std::nullopt, "成功", "success"},
    {kExitDeclined, std::nullopt, std::nullopt, "未确认此电脑", "the computer was not confirmed"},
    {kExitUsage, std::nullopt, std::nullopt, "用法错误", "usage error"},
    {kExitNameTooShort, RefusalKind::kNameTooShort, std::nullopt, "用户名不能少于5个字符",
     "name shorter than 5 bytes, or made only of characters that show nothing"},
    {kExitNameNotEncodable, RefusalKind::kNameNotEncodable, std::nullopt,
     "用户名含有无法表示的字符", "name not representable in code page 936"},
    {kExitRightsMissing, RefusalKind::kRightsMissing, std::nullopt, "权限不足，无法读取硬件标识",
     "a hardware identifier needs more rights (run as root)"},
    {kExitQrCodeFailed, std::nullopt, std::nullopt, "机器码已生成，但太长，无法生成二维码",
     "the code was made, but it is too long for any QR code"},
    {kExitProcessorOutOfReach, RefusalKind::kProcessorOutOfReach, std::nullopt,
     "本程序不能在处理器 0 上运行，无法读取处理器标识",
     "the process may not run on processor 0 (a cpuset, container or service limit), which P "
     "is read on"},
    {kExitUnstable, std::nullopt, std::nullopt, "--check-stability：生成机器码的标识不稳定",
     "--check-stability: the identifier that the code is made from changed between readings"},
    {kExitNameHasControlCharacter, RefusalKind::kNameHasControlCharacter, std::nullopt,
     "用户名中含有控制字符（换行、制表符等）",
     "the name has a control character inside (a line break, a tab, ...)"},
    {kExitPictureNotWritten, std::nullopt, std::nullopt, "机器码已生成，但图片文件无法写入",
     "the code was made, its picture file could not be written (--qr-png, --qr-svg)"},
    {kExitOutputFailed, std::nullopt, std::nullopt, "标准输出或标准错误无法写入",
     "standard output or standard error could not be written (a full disk, a closed stream)"},
    {kExitMachineNotVisible, RefusalKind::kMachineNotVisible, std::nullopt,
     "本程序看不到本机的硬盘和网卡（容器或 chroot 中）",
     "this process sees no disk and no network adapter of the machine (a container, a "
     "chroot, no /sys)"},
    {kExitNameTooLong, RefusalKind::kNameTooLong, std::nullopt, "用户名太长",
     "the name is longer than the limit"},
    {kExitInputEnded, std::nullopt, std::nullopt, "输入在回答之前结束（Ctrl+D）",
     "standard input ended before a prompt was answered (Ctrl+D)"},
    {kExitOutOfResources, std::nullopt, std::nullopt, "内存不足，或无法使用代码页转换",
     "out of memory, or the code page converter cannot be used"},
    {kExitRegistrationMalformed, std::nullopt, RegistrationVerdict::kMalformed,
     "注册码格式不对（输错、不完整，或不是注册码）",
     "--check-registration: no registration code (mistyped, cut short, or another text)"},
    {kExitRegistrationForged, std::nullopt, RegistrationVerdict::kForged,
     "注册码的签名不符（另一厂商的密钥，或内容被改动）",
     "--check-registration: its signature does not verify (another vendor's key, or a "
     "field changed)"},
    {kExitRegistrationOtherName, std::nullopt, RegistrationVerdict::kOtherName,
     "注册码是为另一个用户名签发的", "--check-registration: it was issued for another name"},
    {kExitRegistrationOtherMachine, std::nullopt, RegistrationVerdict::kOtherMachine,
     "注册码是为另一台电脑签发的（标准错误说明哪里变了）",
     "--check-registration: it was issued for another machine (standard error says what "
     "changed)"},
    {kExitRegistrationExpired, std::nullopt, RegistrationVerdict::kExpired, "注册码已过期",
     "--check-registration: it has expired"},
    {kExitRegistrationUnavailable, std::nullopt, RegistrationVerdict::kUnavailable,
     "无法检查注册码：没有内置公钥",
     "--check-registration: no public key is built in to check it with"},
};

constexpr bool EndingsInOrder() {
  for (std::size_t i = 1; i < std::size(kEndings); ++i) {
    if (kEndings[i].exitCode <= kEndings[i - 1].exitCode) return false;
  }
  return kEndings[0].exitCode == kExitSuccess;
}
static_assert(EndingsInOrder(), "kEndings lists the exit codes in order, from success");

// The exit code of a refusal; libmachinecode's status for it is the same
// number.
constexpr int ExitCodeOf(RefusalKind kind) {
  for (const EndingRow& row : kEndings) {
    if (row.refusal == kind) return row.exitCode;
  }
  return -1;
}

// Every refusal in exactly one row.
constexpr bool EveryRefusalEndsOnce() {
  for (int kind = 0; kind <= static_cast<int>(RefusalKind::kMachineNotVisible); ++kind) {
    int rows = 0;
    for (const EndingRow& row : kEndings) rows += row.refusal == static_cast<RefusalKind>(kind);
    if (rows != 1) return false;
  }
  return true;
}
static_assert(EveryRefusalEndsOnce(), "kEndings gives every refusal one exit code");

// The exit code of a registration's verdict, libmachinecode's status too.
constexpr int ExitCodeOf(RegistrationVerdict verdict) {
  for (const EndingRow& row : kEndings) {
    if (row.verdict == verdict) return row.exitCode;
  }
  return -1;
}

constexpr bool EveryVerdictEndsOnce() {
  for (int verdict = 0; verdict <= static_cast<int>(RegistrationVerdict::kUnavailable); ++verdict) {
    int rows = 0;
    for (const EndingRow& row : kEndings) {
      rows += row.verdict == static_cast<RegistrationVerdict>(verdict);
      if (row.refusal && row.verdict) return false;
    }
    if (rows != 1) return false;
  }
  return true;
}
static_assert(EveryVerdictEndsOnce(), "kEndings gives every registration verdict one exit code");

}  // namespace mc
