// The key file through the Win32 calls: the new file gets its DACL (its
// owner alone, inherited from nothing) from the call that creates it, and
// the checks on reading are made on the handle that was opened, not on a
// path that may change meanwhile.
#include <windows.h>
// windows.h first: the others rest on its types.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <array>
#include <vector>

#include "issuer/key_file.h"
#include "win32/file_handle.h"
#include "win32/system_error.h"
#include "win32/wide_text.h"

namespace mc {

namespace {

constexpr DWORD kLargestKeyFile = 64 * 1024;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The user this process runs as, from its token.
std::vector<BYTE> CurrentUser(DWORD& error) {
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
    error = GetLastError();
    return {};
  }
  const Handle token(opened);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) {
    error = GetLastError();
    return {};
  }
  return user;
}

PSID SidOf(std::vector<BYTE>& tokenUser) {
  return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

std::string SidText(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "(unreadable SID)";
  std::string result = text;
  LocalFree(text);
  return result;
}

// "DOMAIN\name (S-1-...)", or the SID alone where no name is known.
std::string AccountText(PSID sid) {
  std::array<wchar_t, 256> name{};
  std::array<wchar_t, 256> domain{};
  DWORD nameLength = name.size();
  DWORD domainLength = domain.size();
  SID_NAME_USE use{};
  if (!LookupAccountSidW(nullptr, sid, name.data(), &nameLength, domain.data(), &domainLength,
                         &use)) {
    return SidText(sid);
  }
  const std::wstring account = domainLength > 0 ? std::wstring(domain.data()) + L"\\" + name.data()
                                                : std::wstring(name.data());
  return Utf8(account) + " (" + SidText(sid) + ")";
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// The rights an allowing entry gives that read the file's bytes.
constexpr ACCESS_MASK kReadRights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL | MAXIMUM_ALLOWED;

// The accounts that `dacl` lets read, other than the file's owner, SYSTEM
// and the Administrators group (who can take any file anyway).
std::vector<PSID> OtherReaders(PACL dacl, PSID owner) {
  std::vector<PSID> readers;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return readers;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) continue;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    // Entries only for what is made inside (folders have them) do not apply.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE) {
      continue;
    }
    // Both kinds begin alike: the header, the mask, then the SID.
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = &allowed->SidStart;
    if ((allowed->Mask & kReadRights) == 0) continue;
    if (EqualSid(sid, owner) || IsWellKnown(sid, WinLocalSystemSid) ||
        IsWellKnown(sid, WinBuiltinAdministratorsSid)) {
      continue;
    }
    readers.push_back(sid);
  }
  return readers;
}

// Why the file's security refuses it as a key file, or nothing.
std::string AccessRefusal(HANDLE file, const std::string& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD status =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor);
  if (status != ERROR_SUCCESS) {
    return "cannot read who may read the key file " + Quoted(path) + ": " + SystemErrorText(status);
  }
  std::string refusal;
  const std::string narrow = "Narrow it with: icacls " + Quoted(path) +
                             " /inheritance:r /grant:r *" + SidText(owner) + ":F";
  if (dacl == nullptr) {
    refusal = "the key file " + Quoted(path) + " has no access list: anyone may read it. " + narrow;
  } else {
    const std::vector<PSID> readers = OtherReaders(dacl, owner);
    if (!readers.empty()) {
      std::string names;
      std::string removals;
      for (const PSID reader : readers) {
        names += (names.empty() ? "" : ", ") + AccountText(reader);
        removals += " /remove:g *" + SidText(reader);
      }
      refusal = "the key file " + Quoted(path) + " may be read by " + names +
                ", not by its owner " + AccountText(owner) + " alone. " + narrow + removals;
    }
  }
  LocalFree(descriptor);
  return refusal;
}

bool WriteAll(HANDLE file, const std::string& content, DWORD& error) {
  std::size_t written = 0;
  while (written < content.size()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(content.size() - written, 1u << 20));
    DWORD step = 0;
    if (!WriteFile(file, content.data() + written, chunk, &step, nullptr)) {
      error = GetLastError();
      return false;
    }
    if (step == 0) {
      error = ERROR_WRITE_FAULT;
      return false;
    }
    written += step;
  }
  return true;
}

}  // namespace

bool WriteNewKeyFile(const std::string& path, const std::string& content, std::string& error) {
  DWORD reason = ERROR_SUCCESS;
  std::vector<BYTE> user = CurrentUser(reason);
  if (user.empty()) {
    error = "cannot tell which user this is, to make the key file " + Quoted(path) +
            " theirs alone: " + SystemErrorText(reason);
    return false;
  }
  // One entry, the current user's, and SE_DACL_PROTECTED: nothing of the
  // folder's entries is inherited, so nobody else may read it from the
  // moment it exists.
  const PSID owner = SidOf(user);
  const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(owner);
  std::vector<BYTE> aclBytes(aclSize);
  auto* acl = reinterpret_cast<PACL>(aclBytes.data());
  SECURITY_DESCRIPTOR descriptor{};
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, owner) ||
      !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    error = "cannot make the key file's access list: " + SystemErrorText(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};

  // CREATE_NEW fails on anything already at the path, a link or junction
  // (even one that points nowhere) or a device included; the reparse flag
  // keeps the call from following one.
  const std::wstring file = Wide(path);
  Handle created(file.empty()
                     ? INVALID_HANDLE_VALUE
                     : CreateFileW(file.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!created.valid()) {
    reason = file.empty() ? ERROR_INVALID_NAME : GetLastError();
    error = reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS
                ? "the key file " + Quoted(path) +
                      " already exists (or a link of that name): a key file is never replaced"
                : "cannot create the key file " + Quoted(path) + ": " + SystemErrorText(reason);
    return false;
  }
  bool done = WriteAll(created.get(), content, reason);
  if (done && !FlushFileBuffers(created.get())) {
    done = false;
    reason = GetLastError();
  }
  if (!created.Close() && done) {
    done = false;
    reason = GetLastError();
  }
  if (!done) {
    DeleteFileW(file.c_str());
    error = "cannot write the key file " + Quoted(path) + ": " + SystemErrorText(reason) +
            " (the unfinished file is removed)";
  }
  return done;
}

std::optional<std::string> ReadKeyFile(const std::string& path, std::string& error) {
  const std::wstring name = Wide(path);
  // A folder opens only with backup semantics: asked first, so that it is
  // not refused as "access denied".
  const DWORD attributes =
      name.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "the key file " + Quoted(path) + " is a folder, not a regular file";
    return std::nullopt;
  }
  Handle file(name.empty()
                  ? INVALID_HANDLE_VALUE
                  : CreateFileW(name.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  if (!file.valid()) {
    error = "cannot open the key file " + Quoted(path) + ": " +
            SystemErrorText(name.empty() ? ERROR_INVALID_NAME : GetLastError());
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    error = "the key file " + Quoted(path) + " is a device or a pipe, not a regular file";
    return std::nullopt;
  }
  if (!GetFileInformationByHandle(file.get(), &information)) {
    error = "cannot read the key file " + Quoted(path) + ": " + SystemErrorText(GetLastError());
    return std::nullopt;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = "the key file " + Quoted(path) +
            " is a link or another reparse point, not a regular file: name the file itself";
    return std::nullopt;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "the key file " + Quoted(path) + " is a folder, not a regular file";
    return std::nullopt;
  }
  if (std::string refusal = AccessRefusal(file.get(), path); !refusal.empty()) {
    error = std::move(refusal);
    return std::nullopt;
  }
  const std::string tooLarge = "the key file " + Quoted(path) + " is larger than a key file is (" +
                               std::to_string(kLargestKeyFile) + " bytes at most)";
  if (information.nFileSizeHigh != 0 || information.nFileSizeLow > kLargestKeyFile) {
    error = tooLarge;
    return std::nullopt;
  }
  // One byte more than allowed: a file that grew since is still refused.
  std::string content(kLargestKeyFile + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    DWORD step = 0;
    if (!ReadFile(file.get(), content.data() + filled, static_cast<DWORD>(content.size() - filled),
                  &step, nullptr)) {
      SecureZeroMemory(content.data(), content.size());
      error = "cannot read the key file " + Quoted(path) + ": " + SystemErrorText(GetLastError());
      return std::nullopt;
    }
    if (step == 0) break;
    filled += step;
    if (filled == content.size()) {
      SecureZeroMemory(content.data(), content.size());
      error = tooLarge;
      return std::nullopt;
    }
  }
  content.resize(filled);
  return content;
}

}  // namespace mc
