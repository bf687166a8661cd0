// Every way a run of the tool ends, with the number each front end gives
// it: machinecode's exit code and libmachinecode's status. --help, the
// manual pages and the README list the exit codes of this table.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "app/hard.h"

namespace mc {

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
};

// libmachinecode's statuses as numbers (machinecode.h names them; the
// library checks each against this table). 0 where the library has none.
inline constexpr int kNoStatus = -1;

struct EndingRow {
  int exitCode;
  std::optional<OkOutcome> outcome;  // the dialog's outcome that ends so, if any
  int status;                        // the library's status, or kNoStatus
  std::string_view chinese;          // what --help says
  std::string_view english;
};

inline constexpr EndingRow kEndings[] = {
    {kExitSuccess, OkOutcome::CodeMade, 0, "成功", "success"},
    {kExitDeclined, OkOutcome::Declined, kNoStatus, "未确认此电脑",
     "the computer was not confirmed"},
    {kExitUsage, std::nullopt, kNoStatus, "用法错误", "usage error"},
    {kExitNameTooShort, OkOutcome::NameTooShort, 3, "用户名不能少于5个字符",
     "name shorter than 5 bytes, or made only of characters that show nothing"},
    {kExitNameNotEncodable, OkOutcome::NameNotEncodable, 4, "用户名含有无法表示的字符",
     "name not representable in code page 936"},
    {kExitRightsMissing, OkOutcome::RightsMissing, 5, "权限不足，无法读取硬件标识",
     "a hardware identifier needs more rights (run as root)"},
    {kExitQrCodeFailed, std::nullopt, kNoStatus, "机器码已生成，但太长，无法生成二维码",
     "the code was made, but it is too long for any QR code"},
    {kExitProcessorOutOfReach, OkOutcome::ProcessorOutOfReach, 7,
     "本程序不能在处理器 0 上运行，无法读取处理器标识",
     "the process may not run on processor 0 (a cpuset, container or service limit), which P "
     "is read on"},
    {kExitUnstable, std::nullopt, kNoStatus, "--check-stability：生成机器码的标识不稳定",
     "--check-stability: the identifier that the code is made from changed between readings"},
    {kExitNameHasControlCharacter, OkOutcome::NameHasControlCharacter, 9,
     "用户名中含有控制字符（换行、制表符等）",
     "the name has a control character inside (a line break, a tab, ...)"},
    {kExitPictureNotWritten, std::nullopt, kNoStatus, "机器码已生成，但图片文件无法写入",
     "the code was made, its picture file could not be written (--qr-png, --qr-svg)"},
    {kExitOutputFailed, std::nullopt, kNoStatus, "标准输出或标准错误无法写入",
     "standard output or standard error could not be written (a full disk, a closed stream)"},
    {kExitMachineNotVisible, OkOutcome::MachineNotVisible, 12,
     "本程序看不到本机的硬盘和网卡（容器或 chroot 中）",
     "this process sees no disk and no network adapter of the machine (a container, a "
     "chroot, no /sys)"},
    {kExitNameTooLong, OkOutcome::NameTooLong, 13, "用户名太长",
     "the name is longer than the limit"},
    {kExitInputEnded, std::nullopt, kNoStatus, "输入在回答之前结束（Ctrl+D）",
     "standard input ended before a prompt was answered (Ctrl+D)"},
    {kExitOutOfResources, std::nullopt, 99, "内存不足，或无法使用代码页转换",
     "out of memory, or the code page converter cannot be used"},
};

constexpr bool EndingsInOrder() {
  for (std::size_t i = 0; i < std::size(kEndings); ++i) {
    if (kEndings[i].exitCode != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(EndingsInOrder(), "kEndings lists the exit codes in order, without a gap");

// The exit code that the dialog's outcome ends machinecode with.
constexpr int ExitCodeOf(OkOutcome outcome) {
  for (const EndingRow& row : kEndings) {
    if (row.outcome == outcome) return row.exitCode;
  }
  return kExitUsage;
}

}  // namespace mc
