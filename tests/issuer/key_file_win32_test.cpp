// The key file on Windows: who may read what WriteNewKeyFile makes, and the
// files that ReadKeyFile refuses, made for real in a folder of the
// system's temporary one.
#include <windows.h>
// windows.h first: the others rest on its types.
#include <aclapi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <functional>
#include <string>
#include <vector>

#include "issuer/key_file.h"
#include "win32/wide_text.h"

namespace mc {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Wine keeps no access list of its own on a file: it shows one made from
// the Unix mode (SYSTEM and the owner, Everyone when others may read), and
// never as protected.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::vector<BYTE> CurrentUser() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  return user;
}

PSID SidOf(std::vector<BYTE>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temporary), 0u);
    folder_ = Utf8(temporary) + "key_file_test_" + std::to_string(GetCurrentProcessId()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectoryW(Wide(folder_).c_str(), nullptr)) << folder_;
  }
  void TearDown() override {
    for (const std::string& made : made_) {
      SetFileAttributesW(Wide(made).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(Wide(made).c_str());
      RemoveDirectoryW(Wide(made).c_str());
    }
    RemoveDirectoryW(Wide(folder_).c_str());
  }

  // A path in the test's folder, removed after the test.
  std::string Path(const std::string& name) {
    made_.push_back(folder_ + "\\" + name);
    return made_.back();
  }

  // A file made with `descriptor` (nullptr: the folder's inherited one).
  std::string FileWith(const std::string& name, const std::string& content,
                       PSECURITY_DESCRIPTOR descriptor) {
    const std::string path = Path(name);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0,
                                    descriptor != nullptr ? &attributes : nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    CloseHandle(file);
    return path;
  }

  std::string folder_;
  std::vector<std::string> made_;
};

constexpr char kPem[] = "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMG\n-----END PRIVATE KEY-----\n";

TEST_F(KeyFileTest, WrittenKeyReadsBackAndNobodyElseMayReadIt) {
  const std::string path = Path("vendor.pem");
  std::string error;
  ASSERT_TRUE(WriteNewKeyFile(path, kPem, error)) << error;
  EXPECT_EQ(ReadKeyFile(path, error), std::optional<std::string>(kPem)) << error;

  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                  nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr) << "no access list: anyone may read it";
  std::vector<BYTE> user = CurrentUser();
  EXPECT_TRUE(EqualSid(owner, SidOf(user)));
  ACL_SIZE_INFORMATION size{};
  ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &entry));
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    // Wine adds SYSTEM to what it shows; Windows keeps the one entry given.
    const bool system = UnderWine() && IsWellKnownSid(sid, WinLocalSystemSid);
    EXPECT_TRUE(EqualSid(sid, SidOf(user)) || system) << "entry " << i << " is someone else's";
    EXPECT_EQ(allowed->Header.AceFlags & INHERITED_ACE, 0) << "entry " << i << " is inherited";
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  if (!UnderWine()) {
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the folder's entries may flow in";
  }
  LocalFree(descriptor);
}

TEST_F(KeyFileTest, NothingAlreadyThereIsReplaced) {
  const std::string file = FileWith("there.pem", "old", nullptr);
  const std::string folder = Path("folder");
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
  for (const std::string& path : {file, folder}) {
    std::string error;
    EXPECT_FALSE(WriteNewKeyFile(path, kPem, error)) << path;
    EXPECT_THAT(error, AllOf(HasSubstr(path), HasSubstr("never replaced"))) << path;
  }
  std::string error;
  EXPECT_FALSE(WriteNewKeyFile(folder_ + "\\missing\\key.pem", kPem, error));
  EXPECT_THAT(error, HasSubstr("cannot create the key file"));
  // The old file keeps its bytes.
  const HANDLE opened = CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  char bytes[8] = {};
  DWORD read = 0;
  ReadFile(opened, bytes, sizeof bytes, &read, nullptr);
  CloseHandle(opened);
  EXPECT_EQ(std::string(bytes, read), "old");
}

// A descriptor whose access list lets the owner do anything and `reader`
// read, given as SDDL.
struct Descriptor {
  explicit Descriptor(const std::string& sddl) {
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr))
        << sddl;
  }
  ~Descriptor() { LocalFree(descriptor); }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
};

TEST_F(KeyFileTest, OthersWhoMayReadItAreNamedWithTheCommandThatNarrowsIt) {
  // The owner ("OW" is the creator's SID in SDDL) and Everyone (WD), read.
  const Descriptor everyone("D:P(A;;FA;;;OW)(A;;FR;;;WD)");
  const std::string path = FileWith("everyone.pem", kPem, everyone.descriptor);
  std::string error;
  EXPECT_EQ(ReadKeyFile(path, error), std::nullopt);
  EXPECT_THAT(error, AllOf(HasSubstr(path), HasSubstr("Everyone"), HasSubstr("S-1-1-0"),
                           HasSubstr("icacls"), HasSubstr("/remove:g *S-1-1-0"),
                           Not(HasSubstr("MIGHAgEAMBMG"))));
}

TEST_F(KeyFileTest, WhatIsNoRegularFileOfAtMost64KiBIsRefused) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [&] { return Path("missing.pem"); }, "cannot open the key file"},
      {"a folder",
       [&] {
         const std::string folder = Path("folder.pem");
         EXPECT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
         return folder;
       },
       "is a folder"},
      {"a device", [] { return std::string("NUL"); }, "is a device or a pipe"},
      {"too large",
       [&] {
         std::string error;
         const std::string path = Path("large.pem");
         EXPECT_TRUE(WriteNewKeyFile(path, std::string(64 * 1024 + 1, 'k'), error)) << error;
         return path;
       },
       "larger than a key file is (65536 bytes at most)"},
  };
  for (const Case& c : cases) {
    const std::string path = c.make();
    std::string error;
    EXPECT_EQ(ReadKeyFile(path, error), std::nullopt) << c.what;
    EXPECT_THAT(error, AllOf(HasSubstr(path), HasSubstr(c.reason))) << c.what;
  }
  // The largest one that is taken.
  std::string error;
  const std::string path = Path("largest.pem");
  const std::string largest(64 * 1024, 'k');
  ASSERT_TRUE(WriteNewKeyFile(path, largest, error)) << error;
  EXPECT_EQ(ReadKeyFile(path, error), std::optional<std::string>(largest)) << error;
}

TEST_F(KeyFileTest, PathsAreUtf8) {
  const std::string path = Path("密钥.pem");
  std::string error;
  ASSERT_TRUE(WriteNewKeyFile(path, kPem, error)) << error;
  EXPECT_NE(GetFileAttributesW(Wide(path).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadKeyFile(path, error), std::optional<std::string>(kPem)) << error;
}

}  // namespace
}  // namespace mc
