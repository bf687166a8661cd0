// The writer of picture files on every platform: under Wine for the
// Windows build. output_file_linux_test.cpp has the links, FIFOs and
// descriptors that only Linux has.
#include "app/cli/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/app/output_file_fixture.h"

namespace mc {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST_F(OutputFileTest, ANewPathGetsTheBytesAndNothingElseIsLeft) {
  const std::string bytes = Bytes(300000);
  EXPECT_EQ(WriteFileSafely(At("code.png"), bytes), "");
  EXPECT_EQ(ContentOf(At("code.png")), bytes);
  EXPECT_EQ(Names(), std::set<std::string>{"code.png"});
}

TEST_F(OutputFileTest, AnExistingFileIsReplacedWhole) {
  // Longer than the new content: no tail of the old one may stay.
  Put(At("code.png"), std::string(5000, 'o'));
  const std::string bytes = Bytes(1000);
  EXPECT_EQ(WriteFileSafely(At("code.png"), bytes), "");
  EXPECT_EQ(ContentOf(At("code.png")), bytes);
  EXPECT_EQ(Names(), std::set<std::string>{"code.png"});
}

TEST_F(OutputFileTest, AFolderIsRefusedAndLeftAsItWas) {
  fs::create_directory(At("pictures"));
  Put(At("pictures/inside"), "kept");
  const std::string error = WriteFileSafely(At("pictures"), Bytes(100));
  EXPECT_THAT(error, HasSubstr("folder"));
  EXPECT_THAT(error, HasSubstr(At("pictures")));
  EXPECT_TRUE(fs::is_directory(At("pictures")));
  EXPECT_EQ(ContentOf(At("pictures/inside")), "kept");
  EXPECT_EQ(Names(), std::set<std::string>{"pictures"});
}

TEST_F(OutputFileTest, APathInAFolderThatIsNotThereIsRefusedByName) {
  const std::string error = WriteFileSafely(At("missing/code.png"), Bytes(100));
  EXPECT_THAT(error, HasSubstr(At("missing/code.png")));
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFileTest, NoFileNameIsRefused) { EXPECT_FALSE(WriteFileSafely("", "x").empty()); }

#if defined(_WIN32)
// The null device is written into, never replaced by a file, by its device
// name, which no folder holds as a file. (Linux's /dev/null is tried in a
// mount namespace of its own: tests/hostile/machinecode.py.)
TEST_F(OutputFileTest, TheNullDeviceIsWrittenIntoNotReplaced) {
  fs::current_path(folder_);
  for (const char* name : {"NUL", "nul"}) {
    EXPECT_EQ(WriteFileSafely(name, Bytes(70000)), "") << name;
  }
  EXPECT_TRUE(Names().empty());
}
#endif

}  // namespace
}  // namespace mc
