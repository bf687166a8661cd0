#include "machineid/GDS.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_sources.h"

namespace mc {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeSources;
using testing::kAdapter;
using testing::kProcessor;

struct PrimaryCase {
  const char* what;
  std::string serial, model, unit, adapter, processor;
  std::string expected;
  std::vector<std::string> calls;  // the sources asked, in order
};

const std::vector<std::string> kDriveOnly = {"drive0"};
const std::vector<std::string> kDriveAndUnit = {"drive0", "unit0"};
const std::vector<std::string> kAll = {"drive0", "unit0", "adapter", "processor"};

TEST(GetPrimaryMachineId, ComposesByTheFirstRuleThatGivesText) {
  const PrimaryCase cases[] = {
      {"serial tail and model head", "        XY12345678AB", "SAMPLE DISK 500GB        ", "", "",
       "", "12345678ABSAMPL", kDriveOnly},
      {"long serial", "ABCDEFGHIJKLMNOPQRST", "MODEL-7", "", "", "", "KLMNOPQRSTMODEL", kDriveOnly},
      {"short serial", "  1234", "DISK X", "", "", "", "1234DISK X", kDriveOnly},
      {"cut after a space", "XY12345678AB", "DISK 500GB", "", "", "", "12345678ABDISK ",
       kDriveOnly},
      {"model alone", "", "SAMPLE DISK 500GB", "", "", "", "SAMPLE DISK 500", kDriveOnly},
      {"serial alone", "  S123  ", "", "", "", "", "S123", kDriveOnly},
      {"unit serial, spaces removed", "    ", "     ", " 98 76 54 32 10 ", "", "", "9876543210",
       kDriveAndUnit},
      {"unit serial of 10 bytes", "", "", "\t0123456789\n", kAdapter, kProcessor, "0123456789",
       kDriveAndUnit},
      {"unit serial longer than 15", "", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", "",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kDriveAndUnit},
      {"unit serial keeps other bytes", "", "", "AB\tCD\xB0\xA1" "EFGH", "", "",
       "AB\tCD\xB0\xA1" "EFGH", kDriveAndUnit},
      {"short unit serial heads the fallback", "", "", "ABC", kAdapter, kProcessor,
       "ABC0A1B2C3D4E5F", kAll},
      {"unit serial of 9 bytes", "", "", "123456789", kAdapter, kProcessor, "1234567890A1B2C",
       kAll},
      {"adapter and processor", "", "", "", kAdapter, kProcessor, "0A1B2C3D4E5F06A", kAll},
      {"processor alone", "", "", "", "", kProcessor, "06A90E3FF", kAll},
      {"short unit serial and processor", "", "", "XY", "", kProcessor, "XY06A90E3FF", kAll},
      {"nothing", "", "", "", "", "", "", kAll},
  };
  for (const PrimaryCase& c : cases) {
    FakeSources sources;
    sources.serial = c.serial;
    sources.model = c.model;
    sources.unitSerial = c.unit;
    sources.adapter = c.adapter;
    sources.processor = c.processor;
    PrimaryRule rule = PrimaryRule::kFallback;
    EXPECT_EQ(GetPrimaryMachineId(sources, &rule), c.expected) << c.what;
    EXPECT_THAT(sources.calls, ElementsAreArray(c.calls)) << c.what;
    // The rule is the last one whose sources were asked.
    const PrimaryRule asked = c.calls == kDriveOnly      ? PrimaryRule::kDrive
                              : c.calls == kDriveAndUnit ? PrimaryRule::kUnitSerial
                                                         : PrimaryRule::kFallback;
    EXPECT_EQ(rule, asked) << c.what;
  }
}

TEST(GetSecondaryMachineId, DropsZeroAndFDigitsThenAppendsTheAdapter) {
  struct Case {
    std::string adapter, processor, expected;
  } cases[] = {
      {kAdapter, kProcessor, "36A92187BAE3BEBB_0A1B2C3D4E5F"},
      {"", kProcessor, "36A92187BAE3BEBB_"},
      {kAdapter, "", "_0A1B2C3D4E5F"},
      {"", "", "_"},
      // Exact matches only: a lower-case f (which the processor query never
      // writes) would stay.
      {"", "00ff00FF", "ff_"},
  };
  for (const Case& c : cases) {
    FakeSources sources;
    sources.serial = "SERIAL0001";  // never asked
    sources.adapter = c.adapter;
    sources.processor = c.processor;
    EXPECT_EQ(GetSecondaryMachineId(sources), c.expected);
    // Exactly one of each object, the processor's first; no drive query.
    EXPECT_THAT(sources.calls, ElementsAre("processor", "adapter"));
  }
}

}  // namespace
}  // namespace mc
