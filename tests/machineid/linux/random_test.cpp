// Random bytes where getrandom is missing or refused, and a source that
// never answers.
#include "machineid/linux/random.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <vector>

#include "machineid/linux/seams.h"
#include "tests/support/sysfs_fixture.h"

namespace mc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// getrandom answering with `error` every time.
RandomSource Failing(int error, std::string urandomPath) {
  // The lambda holds its own copy of `error`, so the source stays usable after Failing returns. It
  // reports as getrandom does, with -1 and the reason in errno.
  return {[error](std::uint8_t*, std::size_t) -> long {
            errno = error;
            return -1;
          },
          std::move(urandomPath)};
}

TEST(RandomBytes, FallBackToTheDeviceWhenGetrandomIsMissingOrRefused) {
  testing::SysfsFixture fixture;
  Bytes device(64);
  // The device file holds 1 to 64, so 1 to 16 in the result show that the bytes came from the
  // start of the device and not from the zeros `bytes` began with.
  std::iota(device.begin(), device.end(), std::uint8_t{1});
  fixture.Write("dev/urandom", device);
  const std::string urandom = fixture.roots().dev + "/urandom";
  for (int error : {ENOSYS, EPERM, EINTR}) {  // EINTR without end: the retries run out
    Bytes bytes(16, 0);
    ASSERT_TRUE(RandomBytes(bytes.data(), bytes.size(), Failing(error, urandom))) << error;
    EXPECT_EQ(bytes, Bytes(device.begin(), device.begin() + 16)) << error;
  }
}

TEST(RandomBytes, ShortAnswersAreCompletedAndNoSourceIsAFailure) {
  int calls = 0;
  // Each call gives one byte, whatever was asked for, and that byte is the call's number. The
  // result 1 to 6 therefore shows six calls, each writing just behind the last. The path does not
  // exist, so the device cannot fill a gap.
  const RandomSource trickle{[&calls](std::uint8_t* bytes, std::size_t) -> long {
                               bytes[0] = static_cast<std::uint8_t>(++calls);
                               return 1;
                             },
                             "/nonexistent/urandom"};
  Bytes bytes(6, 0);
  ASSERT_TRUE(RandomBytes(bytes.data(), bytes.size(), trickle));
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6}));

  testing::SysfsFixture fixture;
  fixture.Write("dev/empty", std::string());
  // Two ways for the device to fail: a path that does not open and a file that ends before its
  // first byte. `bytes` still holds 1 to 6 from above, so taking the end of the file for success
  // would pass old bytes off as random.
  EXPECT_FALSE(RandomBytes(bytes.data(), bytes.size(), Failing(ENOSYS, "/nonexistent/urandom")));
  EXPECT_FALSE(RandomBytes(bytes.data(), bytes.size(),
                           Failing(EPERM, fixture.roots().dev + "/empty")));
}

TEST(LinuxUuid, WithoutRandomBytesTheAdapterStillNamesTheNodeAndRandomUuidsFail) {
  testing::SysfsFixture fixture;
  fixture.AddInterface("eth0", "pci0000:00/0000:00:03.0/virtio0", "52:54:00:12:34:56", 0);
  const RandomSource none = Failing(EPERM, "/nonexistent/urandom");
  LinuxUuidSeam uuids(fixture.roots(), nullptr, none);
  UuidSeam::Uuid uuid{};
  // The node, the last six bytes of the UUID, comes from eth0 and needs no random source, so this
  // generator succeeds where the random one below fails.
  ASSERT_EQ(uuids.Generate(LinuxModuleSeam::UuidCreateSequentialEntry(), uuid), 0);
  EXPECT_EQ(Bytes(uuid.begin() + 10, uuid.end()), (Bytes{0x52, 0x54, 0x00, 0x12, 0x34, 0x56}));
  EXPECT_EQ(uuids.Generate(LinuxModuleSeam::UuidCreateEntry(), uuid),
            kRpcSCallFailed);

  // With no interface and no random bytes there is nothing to take a node from, so the sequential
  // generator fails too.
  testing::SysfsFixture noAdapter;
  LinuxUuidSeam local(noAdapter.roots(), nullptr, none);
  EXPECT_EQ(local.Generate(LinuxModuleSeam::UuidCreateSequentialEntry(), uuid),
            kRpcSCallFailed);
}

}  // namespace
}  // namespace mc
