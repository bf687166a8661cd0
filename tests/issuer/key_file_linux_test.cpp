#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "issuer/key_file.h"

namespace mc {
namespace {

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "machinecode-key-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string At(const std::string& name) const { return (folder_ / name).string(); }
  static void Put(const std::string& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  std::filesystem::path folder_;
};

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST_F(KeyFileTest, WritesANewFileOnlyItsOwnerReadsEvenWithAnOpenUmask) {
  const mode_t before = ::umask(0);
  std::string error;
  const bool written = WriteNewKeyFile(At("key.pem"), "secret\n", error);
  ::umask(before);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(ModeOf(At("key.pem")), 0600u);
  EXPECT_EQ(ReadKeyFile(At("key.pem"), error), "secret\n") << error;
}

TEST_F(KeyFileTest, NeverReplacesOrFollowsWhatIsThere) {
  Put(At("file"), "old", 0600);
  ASSERT_EQ(::symlink(At("file").c_str(), At("link").c_str()), 0);
  ASSERT_EQ(::symlink(At("nowhere").c_str(), At("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  for (const char* name : {"file", "link", "dangling", "fifo"}) {
    std::string error;
    EXPECT_FALSE(WriteNewKeyFile(At(name), "new", error)) << name;
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(ReadKeyFile(At("file"), error), "old");
  EXPECT_FALSE(std::filesystem::exists(At("nowhere"))) << "the dangling link was followed";
  EXPECT_FALSE(WriteNewKeyFile(At("no-folder/key.pem"), "new", error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(KeyFileTest, RemovesTheFileWhenTheWriteFails) {
  // A file size limit stands in for a full disk: the write fails part way.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteNewKeyFile(At("key.pem"), std::string(1000, 'k'), error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(At("key.pem")));
}

TEST_F(KeyFileTest, RefusesAFileOthersMayReadNamingTheModeAndTheCure) {
  for (const mode_t mode : {0644, 0640, 0604, 0620, 0602, 0660}) {
    Put(At("key.pem"), "secret", mode);
    std::string error;
    EXPECT_FALSE(ReadKeyFile(At("key.pem"), error));
    char shown[8];
    std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(mode));
    EXPECT_NE(error.find(std::string("mode ") + shown), std::string::npos) << error;
    EXPECT_NE(error.find("chmod 600 \"" + At("key.pem") + "\""), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    std::filesystem::remove(At("key.pem"));
  }
  Put(At("owner-read.pem"), "secret", 0400);
  std::string error;
  EXPECT_EQ(ReadKeyFile(At("owner-read.pem"), error), "secret") << error;
}

TEST_F(KeyFileTest, RefusesWhatIsNoKeyFileWithoutReadingIt) {
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(At("folder")));
  ::chmod(At("folder").c_str(), 0700);
  Put(At("large"), "", 0600);
  ASSERT_EQ(::truncate(At("large").c_str(), 1 << 30), 0);  // sparse: 1 GiB claimed, nothing held
  Put(At("just-too-large"), std::string(64 * 1024 + 1, 'k'), 0600);
  Put(At("largest"), std::string(64 * 1024, 'k'), 0600);
  struct Case {
    std::string path, says;
  } cases[] = {
      {At("fifo"), "is a pipe"},  // opened without waiting for a writer
      {At("folder"), "is a folder"},
      {"/dev/zero", "is a device"},
      {At("large"), "larger than a key file"},
      {At("just-too-large"), "larger than a key file"},
      {At("missing"), "No such file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadKeyFile(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
  }
  std::string error;
  EXPECT_EQ(ReadKeyFile(At("largest"), error).value_or("").size(), 64u * 1024) << error;
}

}  // namespace
}  // namespace mc
