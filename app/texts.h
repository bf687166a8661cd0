// Every text the main dialog shows, in one place, in UTF-8. The toolkits
// turn them into their own string types; the dialog logic passes them on.
#pragma once

#include <string>
#include <string_view>

#include "app/contacts.h"

namespace mc::texts {

inline constexpr std::string_view kApplicationTitle = "机器码生成工具";

// The window frm_getuserinfo and its controls.
inline constexpr std::string_view kMainCaption = "生成机器码(岚川软件)";
inline constexpr std::string_view kLabel1 =
    "请输入您欲注册的名字(不少于5个字符,不要太长)：\r\n"
    "\r\n"
    "(单位、姓名全称、简称、拼音、手机、邮箱等此信息会在软件的关于中显示)";
inline constexpr std::string_view kBtnOk = "确定";
inline constexpr std::string_view kChkCM = "特殊处理";
inline constexpr std::string_view kLabel2 = "请复制下列内容发送到：";
inline constexpr std::string_view kLabel4Prefix = "QQ：";
inline constexpr std::string_view kLabel5Prefix = " 微信/旺旺：";
inline constexpr std::string_view kButton1 = "生成二维码";
// Two lines joined by a lone carriage return; the second is indented with
// three ideographic spaces.
inline constexpr std::string_view kLabel3 =
    "注意：由此机器码返回的注册码只能在本机器上注册成功！\r"
    "\u3000\u3000\u3000请确定此机器是您最终要用的机器。";

inline constexpr std::string_view kCopyHint = "双击复制";
inline constexpr std::string_view kButton1Hint =
    "如果您不方便将机器码内容复制直接发给我，可生成二维码后拍照给我";

// Fonts of the dialog.
inline constexpr std::string_view kFormFontFace = "宋体";
inline constexpr std::string_view kCodeFontFace = "仿宋";

// Message boxes.
inline constexpr std::string_view kPromptCaption = "提示";
inline constexpr std::string_view kConfirmComputer = "请确定此电脑是您最终要用的电脑而非测试电脑！";
inline constexpr std::string_view kNameTooShort = "用户名不能少于5个字符！";
inline constexpr std::string_view kCodeCopied = "机器码已复制到剪贴板";
inline constexpr std::string_view kQQCopiedPrefix = "QQ号码已复制到剪贴板，验证";
inline constexpr std::string_view kMessengerCopied = "微信/旺旺 号码已复制到剪贴板";
inline constexpr std::string_view kEmailCopied = "邮箱号已复制到剪贴板";
// Where the clipboard could not be set (another program may hold it open):
// the code stays in its box for the user to copy by hand; a contact is
// given in the box itself.
inline constexpr std::string_view kCodeNotCopied =
    "机器码未能复制到剪贴板（剪贴板可能正被其他程序占用）。\n"
    "请稍后双击机器码重试，或在机器码框中手动全选（Ctrl+A）并复制（Ctrl+C）。";

// The QR code window frm_QRCode.
inline constexpr std::string_view kQRCodeCaption = "机器码二维码";
// The command line's answer where the window would stay white.
inline constexpr std::string_view kCodeTooLongForQr =
    "机器码太长，无法生成二维码（请缩短用户名）/ the machine code is too long for a QR code";

inline std::string Label4Caption() {
  return std::string(kLabel4Prefix) + std::string(ContactQQNumber);
}
inline std::string Label5Caption() {
  return std::string(kLabel5Prefix) + std::string(ContactMessengerAccount);
}
inline std::string QQCopiedMessage() {
  return std::string(kQQCopiedPrefix) + std::string(ContactVerifyWord);
}
// A contact that could not be put on the clipboard: `what` names it, as the
// box after a copy does, and `contact` is what the user writes down instead.
inline std::string ContactNotCopied(std::string_view what, std::string_view contact) {
  return std::string(what) +
         "未能复制到剪贴板（剪贴板可能正被其他程序占用）。\n请稍后双击重试，或手动记下：" +
         std::string(contact);
}
inline std::string QQNotCopiedMessage() {
  return ContactNotCopied("QQ号码", ContactQQNumber) + "，验证" + std::string(ContactVerifyWord);
}
inline std::string MessengerNotCopiedMessage() {
  return ContactNotCopied("微信/旺旺 号码", ContactMessengerAccount);
}
inline std::string EmailNotCopiedMessage() {
  return ContactNotCopied("邮箱号", ContactEmailAddress);
}

// A name with a character that the ANSI code page cannot hold would be
// replaced by '?' in a plain conversion; it is refused instead.
inline std::string NameNotEncodable(std::string_view character, std::string_view codePointLabel,
                                    std::string_view codePage) {
  return "用户名中的字符“" + std::string(character) + "”(" + std::string(codePointLabel) +
         ")无法用本机代码页 " + std::string(codePage) + " 表示，请改用其他字符！";
}
// A name with a line break, a tab or another control character inside: the
// position counts characters from 1 in the trimmed name.
inline std::string NameHasControlCharacter(std::size_t position, std::string_view codePointLabel) {
  return "用户名中不能含有控制字符（换行、制表符等）：第" + std::to_string(position) + "个字符是 " +
         std::string(codePointLabel) + "，请删除后重试！";
}
// A hardware identifier that needs rights this process lacks: a code made
// without it would not be this machine's usual code.
inline std::string RightsMissing(std::string_view detail) {
  return "无法读取本机的硬件标识：权限不足（" + std::string(detail) +
         "）。请以管理员身份（root，例如 sudo）重新运行本程序。";
}
inline std::string ProcessorOutOfReach(std::string_view detail) {
  return "无法读取本机的处理器标识：本程序不能在处理器 0 上运行（" + std::string(detail) +
         "）。请在允许使用处理器 0 的环境中重新运行本程序（例如在容器之外，或放宽服务的"
         "处理器限制）。";
}
// No disk and no network adapter in sight (a chroot, a container without
// the machine's /sys): a code would rest on the processor alone, the same
// on every computer with that processor.
inline std::string MachineNotVisible(std::string_view detail) {
  return "无法读取本机的硬件标识：本程序看不到本机的硬盘和网卡（" + std::string(detail) +
         "）。在容器或 chroot 中运行时看不到本机的设备（/sys），这样生成的机器码只取决于处理器，"
         "与所有同型号处理器的电脑相同。请直接在本机上（容器和 chroot 之外）重新运行本程序。";
}
// A name of spaces and characters that show nothing: refused as too short,
// naming one of them, since the user may not see that the box holds them.
inline std::string NameShowsNothing(std::string_view characterLabel) {
  return std::string(kNameTooShort) + "用户名只含有不显示的字符（如 " +
         std::string(characterLabel) + "），请输入可见的字符！";
}
// A name longer than the limit, which is counted in code page 936 bytes.
inline std::string NameTooLong(std::size_t limitBytes) {
  return "用户名太长：去掉首尾空格后最多 " + std::to_string(limitBytes) +
         " 个字节（汉字算2个），请缩短用户名！";
}
inline std::string NameNotReadable(std::string_view detail) {
  return "无法读取用户名：" + std::string(detail);
}

}  // namespace mc::texts
