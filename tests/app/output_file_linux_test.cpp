// The writer of picture files where Linux has more than files: links,
// FIFOs, descriptors, size limits. Devices are tried as root in a mount
// namespace of their own (tests/hostile/machinecode.py), not here.
#include "app/cli/output_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/output_file_fixture.h"

namespace mc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST_F(OutputFileTest, AReplacedFileKeepsItsMode) {
  for (const mode_t mode : {0600, 0640, 0755}) {
    Put(At("code.png"), "old");
    ASSERT_EQ(chmod(At("code.png").c_str(), mode), 0);
    EXPECT_EQ(WriteFileSafely(At("code.png"), "new"), "");
    struct stat after {};
    ASSERT_EQ(stat(At("code.png").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(ContentOf(At("code.png")), "new");
  }
}

TEST_F(OutputFileTest, ANewFileGetsTheModeThatTheUmaskAllows) {
  const mode_t mask = umask(027);
  EXPECT_EQ(WriteFileSafely(At("code.png"), "new"), "");
  umask(mask);
  struct stat after {};
  ASSERT_EQ(stat(At("code.png").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, ALinkIsWrittenThroughAndStaysALink) {
  fs::create_directory(At("elsewhere"));
  Put(At("elsewhere/target.png"), std::string(5000, 'o'));
  fs::create_symlink("elsewhere/target.png", At("code.png"));
  EXPECT_EQ(WriteFileSafely(At("code.png"), "new"), "");
  EXPECT_TRUE(fs::is_symlink(At("code.png")));
  EXPECT_EQ(fs::read_symlink(At("code.png")), "elsewhere/target.png");
  EXPECT_EQ(ContentOf(At("elsewhere/target.png")), "new");
  EXPECT_EQ(Names(), (std::set<std::string>{"code.png", "elsewhere"}));
}

TEST_F(OutputFileTest, ALinkToNothingIsRefusedAndMakesNoFile) {
  fs::create_symlink("nowhere.png", At("code.png"));
  EXPECT_THAT(WriteFileSafely(At("code.png"), "new"), HasSubstr("the link leads to nothing"));
  EXPECT_TRUE(fs::is_symlink(At("code.png")));
  EXPECT_EQ(Names(), std::set<std::string>{"code.png"});
}

TEST_F(OutputFileTest, ALinkPlantedAtTheOldPartNameIsNeverFollowed) {
  Put(At("victim"), "precious");
  fs::create_symlink(At("victim"), At("code.png.part"));
  EXPECT_EQ(WriteFileSafely(At("code.png"), "new"), "");
  EXPECT_EQ(ContentOf(At("code.png")), "new");
  EXPECT_EQ(ContentOf(At("victim")), "precious");
  EXPECT_TRUE(fs::is_symlink(At("code.png.part")));
  EXPECT_EQ(Names(), (std::set<std::string>{"code.png", "code.png.part", "victim"}));
}

// A write that fails for the file size limit (EFBIG, as a full disk's
// ENOSPC would) leaves the old file whole and no temporary file behind.
TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileAndNoStrayFile) {
  Put(At("code.png"), "old");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = WriteFileSafely(At("code.png"), Bytes(100000));
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_THAT(error, HasSubstr("File too large"));
  EXPECT_EQ(ContentOf(At("code.png")), "old");
  EXPECT_EQ(Names(), std::set<std::string>{"code.png"});
  // A new path: nothing at all is left.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string newError = WriteFileSafely(At("new.png"), Bytes(100000));
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_THAT(newError, HasSubstr("File too large"));
  EXPECT_EQ(Names(), std::set<std::string>{"code.png"});
}

TEST_F(OutputFileTest, AFifoWithAReaderGetsTheBytes) {
#if defined(MACHINECODE_TESTS_UNDER_QEMU_USER)
  GTEST_SKIP() << "qemu's user-mode emulator hangs in a guest's fork";
#endif
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  const std::string bytes = Bytes(300000);  // more than a pipe holds
  // The reader is a process of its own, as a FIFO's reader is (and the
  // emulator that runs the arm64 tests here starts no threads); it says
  // through a pipe when it has the FIFO open, and keeps what it read.
  int readerOpen[2];
  ASSERT_EQ(pipe(readerOpen), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    const int fd = open(At("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0 || write(readerOpen[1], "o", 1) != 1) _exit(1);
    fcntl(fd, F_SETFL, 0);
    std::string content;
    char buffer[65536];
    // Until the writer has come and gone, or has not come for long.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (ssize_t got; ((got = ::read(fd, buffer, sizeof buffer)) != 0 || content.empty()) &&
                      std::chrono::steady_clock::now() < deadline;) {
      if (got > 0) content.append(buffer, static_cast<std::size_t>(got));
      if (got <= 0) usleep(1000);
    }
    Put(At("read"), content);
    _exit(0);
  }
  char open = 0;
  ASSERT_EQ(::read(readerOpen[0], &open, 1), 1);
  close(readerOpen[0]);
  close(readerOpen[1]);
  EXPECT_EQ(WriteFileSafely(At("fifo"), bytes), "");
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_EQ(ContentOf(At("read")), bytes);
  EXPECT_TRUE(fs::is_fifo(At("fifo")));
}

TEST_F(OutputFileTest, AFifoWithoutAReaderIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  alarm(10);  // a writer that waits for a reader ends the test
  const std::string written = WriteFileSafely(At("fifo"), "bytes");
  alarm(0);
  EXPECT_THAT(written, HasSubstr("nothing reads from it"));
  EXPECT_TRUE(fs::is_fifo(At("fifo")));
}

// /dev/fd/N is written through descriptor N itself: a file that the
// descriptor appends to keeps what it had, where opening the name anew
// would have truncated it.
TEST_F(OutputFileTest, ADescriptorNameIsWrittenThroughTheDescriptor) {
  Put(At("log"), "earlier lines\n");
  const int fd = open(At("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const std::string& name :
       {"/dev/fd/" + std::to_string(fd), "/proc/self/fd/" + std::to_string(fd)}) {
    EXPECT_EQ(WriteFileSafely(name, "picture\n"), "") << name;
  }
  close(fd);
  EXPECT_EQ(ContentOf(At("log")), "earlier lines\npicture\npicture\n");
  EXPECT_EQ(Names(), std::set<std::string>{"log"});
  EXPECT_THAT(WriteFileSafely("/dev/fd/" + std::to_string(fd), "x"), HasSubstr("is not open"));
}

TEST_F(OutputFileTest, StandardOutputIsKnownByEachOfItsNames) {
  // gtest's own standard output, whatever it is.
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    EXPECT_TRUE(ReachesStandardOutput(name)) << name;
    EXPECT_THAT(WriteFileSafely(name, "x"), HasSubstr("standard output")) << name;
  }
  EXPECT_FALSE(ReachesStandardOutput("/dev/stderr"));
  EXPECT_FALSE(ReachesStandardOutput(At("code.png")));
  // The same file by another name, as `> out.txt` with `--qr-svg out.txt`.
  Put(At("out.txt"), "");
  const int saved = dup(STDOUT_FILENO);
  const int file = open(At("out.txt").c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  dup2(file, STDOUT_FILENO);
  const bool reached = ReachesStandardOutput(At("out.txt"));
  fs::create_symlink(At("out.txt"), At("link.txt"));
  const std::string throughLink = WriteFileSafely(At("link.txt"), "x");
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  EXPECT_TRUE(reached);
  EXPECT_THAT(throughLink, HasSubstr("standard output"));
  EXPECT_EQ(ContentOf(At("out.txt")), "");
}

// Rights are no obstacle to root: only for another user.
TEST_F(OutputFileTest, AFolderWithoutWriteRightsIsNamedAndKeepsItsFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes in any folder (tests/hostile tries a read-only mount)";
  Put(At("code.png"), "old");
  ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
  const std::string error = WriteFileSafely(At("code.png"), "new");
  chmod(folder_.c_str(), 0755);
  EXPECT_THAT(error, HasSubstr("no file can be made in"));
  EXPECT_EQ(ContentOf(At("code.png")), "old");
}

}  // namespace
}  // namespace mc
