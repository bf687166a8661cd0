/*
 * Exercises the reading of processor identifiers against a fake set of processors. Constructing a
 * TCnCpuId does the whole visit: it takes the old mask, selects one processor after another, reads
 * its registers and puts the old mask back. A test therefore has to prepare the fake before it
 * constructs the object, and then compares the lists with the fake's record of the masks set. The
 * identifier's format and the processor set are tested on their own.
 */
#include "machineid/CnHardWareInfo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_platform.h"

namespace mc {
namespace {

using test_support::FakeProcessors;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(FormatProcessorId, IsFourUpperCaseRegistersOf8Digits) {
  EXPECT_EQ(FormatProcessorId({0x000306A9, 0x02100800, 0x7FBAE3FF, 0xBFEBFBFF}, false),
            "000306A9021008007FBAE3FFBFEBFBFF");
  EXPECT_EQ(FormatProcessorId({0x000306A9, 0x02100800, 0x7FBAE3FF, 0xBFEBFBFF}, true),
            "000306A9-02100800-7FBAE3FF-BFEBFBFF");
  // Small values keep their leading zeros, so each register fills 8 places and can be cut out by
  // offset: the fourth starts at 24.
  const std::string id = FormatProcessorId({0x00000F29, 0, 0, 0x80000000}, false);
  EXPECT_EQ(id.substr(0, 8), "00000F29");
  EXPECT_EQ(id.substr(24), "80000000");
}

TEST(ProcessorSet, ReadsAndWritesTheKernelsListForm) {
  struct Case {
    const char* list;
    std::vector<std::uint32_t> members;
    // Differs from the input where neighbours merge: 1,2,3 is written as 1-3. A trailing newline
    // is read but not written.
    const char* written;
  } cases[] = {
      {"0-3,8,10-11\n", {0, 1, 2, 3, 8, 10, 11}, "0-3,8,10-11"},
      {"64", {64}, "64"},
      {"1,2,3", {1, 2, 3}, "1-3"},
  };
  for (const Case& c : cases) {
    const std::optional<ProcessorSet> set = ProcessorSet::FromList(c.list);
    ASSERT_TRUE(set) << c.list;
    EXPECT_EQ(set->Members(), c.members) << c.list;
    EXPECT_EQ(set->List(), c.written) << c.list;
  }
  EXPECT_EQ(ProcessorSet().List(), "none");
  // Refused whole, not read in part: a descending or open range, an empty item, a sign. 99999999
  // has the right form but names too high a number.
  for (const char* malformed : {"", "\n", "3-1", "0-", "a", "0,,2", "0-3,", "-1", "99999999"}) {
    EXPECT_FALSE(ProcessorSet::FromList(malformed)) << malformed;
  }
  ProcessorSet wide = ProcessorSet::Only(200);
  EXPECT_EQ(wide.End(), 201u);
  EXPECT_NE(wide, ProcessorSet::Only(8));
  wide = ProcessorSet::FromMask(0x5);
  EXPECT_EQ(wide, ProcessorSet::FromList("0,2"));  // however many words each holds
  EXPECT_EQ(wide.Count(), 2u);
}

TEST(TCnCpuId, VisitsEveryProcessorAndRestoresTheMask) {
  FakeProcessors processors;
  processors.count = 4;
  processors.processMask = 0xF;
  processors.registers = [](std::uint32_t p) {
    // The number goes into the top byte of the second register, so an identifier tells which
    // processor it was read from: number 2 gives 02000000.
    return ProcessorSeam::CpuIdRegisters{0x000306A9, p << 24, 0x7FBAE3FF, 0xBFEBFBFF};
  };
  const TCnCpuId cpu(processors);
  EXPECT_EQ(cpu.ProcessorCount(), 4);
  EXPECT_THAT(cpu.CpuIdAvailable(), ElementsAre(1, 1, 1, 1));
  ASSERT_EQ(cpu.ProcessorIds().size(), 4u);
  EXPECT_EQ(cpu.ProcessorIds()[2], "000306A9020000007FBAE3FFBFEBFBFF");
  EXPECT_EQ(cpu.FirstProcessorId(), "000306A9000000007FBAE3FFBFEBFBFF");
  EXPECT_FALSE(cpu.DashedIds());
  EXPECT_THAT(processors.masksSet, ElementsAre(0x1, 0x2, 0x4, 0x8, 0xF));
  EXPECT_EQ(processors.CurrentMask(), 0xFu);
}

TEST(TCnCpuId, FailuresShortenTheListsAndTheMaskIsAlwaysRestored) {
  struct Case {
    const char* what;
    std::function<void(FakeProcessors&)> setUp;
    // One entry for each processor visited before the first that could not be selected, 0 where it
    // was selected but has no CPUID. With processor 2 failing, {1, 1} remains and processor 3 adds
    // nothing.
    std::vector<int> available;
    std::string first;
    bool firstOutOfReach = false;
  } cases[] = {
      {"affinity unreadable", [](FakeProcessors& p) { p.affinityReadable = false; }, {}, ""},
      {"processor 0 unselectable", [](FakeProcessors& p) { p.unselectable = {0}; }, {}, ""},
      {"processor 0 out of reach", [](FakeProcessors& p) { p.outOfReach = {0}; }, {}, "", true},
      {"processor 2 of 4 unselectable",
       [](FakeProcessors& p) { p.unselectable = {2}; },
       {1, 1},
       "000306A9021008007FBAE3FFBFEBFBFF"},
      {"processor 2 of 4 out of reach",
       [](FakeProcessors& p) { p.outOfReach = {2}; },
       {1, 1},
       "000306A9021008007FBAE3FFBFEBFBFF"},
      {"processor 0 without CPUID",
       [](FakeProcessors& p) { p.withoutCpuId = {0}; },
       {0, 1, 1, 1},
       ""},
      {"no processors", [](FakeProcessors& p) { p.count = 0; }, {}, ""},
  };
  for (const Case& c : cases) {
    FakeProcessors processors;
    processors.count = 4;
    processors.processMask = 0xB;  // not all processors: the old mask must come back
    c.setUp(processors);
    const TCnCpuId cpu(processors);
    EXPECT_EQ(cpu.CpuIdAvailable(), c.available) << c.what;
    EXPECT_EQ(cpu.ProcessorIds().size(), c.available.size()) << c.what;
    EXPECT_EQ(cpu.FirstProcessorId(), c.first) << c.what;
    EXPECT_EQ(cpu.FirstProcessorOutOfReach(), c.firstOutOfReach) << c.what;
    EXPECT_EQ(processors.CurrentMask(), 0xBu) << c.what;
    // Without the old mask there is nothing to restore, so no mask may be set at all. With no
    // processors the restore is still made.
    if (processors.affinityReadable) {
      ASSERT_FALSE(processors.masksSet.empty()) << c.what;
      EXPECT_EQ(processors.masksSet.back(), 0xBu) << c.what;
    } else {
      EXPECT_THAT(processors.masksSet, IsEmpty()) << c.what;
    }
  }
}

TEST(TCnCpuId, TheMaskIsRestoredWhenTheVisitThrows) {
  FakeProcessors processors;
  processors.count = 4;
  processors.processMask = 0xF;
  processors.throwsAt = 1;
  // The exception leaves the constructor, so the object's destructor does not run and the mask
  // must already be back by then.
  EXPECT_THROW(TCnCpuId cpu(processors), std::runtime_error);
  EXPECT_EQ(processors.CurrentMask(), 0xFu);
  EXPECT_THAT(processors.masksSet, ElementsAre(0x1, 0x2, 0xF));
}

TEST(TCnCpuId, VisitsOnlyProcessorsA32BitMaskCanName) {
  FakeProcessors processors;
  processors.count = 40;
  // Bits 0 to 39; the last check shows that the restore keeps bits 32 to 39, which the visits
  // cannot reach.
  processors.processMask = (std::uint64_t{1} << 40) - 1;
  const TCnCpuId cpu(processors);
  EXPECT_EQ(cpu.ProcessorCount(), 40);
  EXPECT_EQ(cpu.ProcessorIds().size(), 32u);
  EXPECT_EQ(processors.masksSet.size(), 33u);  // 32 visits and the restore
  EXPECT_EQ(processors.CurrentMask(), processors.processMask);
}

TEST(TCnCpuId, ReadsTheCallingProcessorAndDashesWhenAsked) {
  FakeProcessors processors;
  processors.count = 1;
  processors.processMask = 0x1;
  TCnCpuId cpu(processors);
  // ReadProcessorId reads the processor the caller is on, so one is selected first.
  processors.SetAffinity(ProcessorSet::Only(0));
  EXPECT_TRUE(cpu.HasCpuId());
  cpu.SetDashedIds(true);
  EXPECT_EQ(cpu.ReadProcessorId(), "000306A9-02100800-7FBAE3FF-BFEBFBFF");
  EXPECT_EQ(cpu.FirstProcessorId(), "000306A9021008007FBAE3FFBFEBFBFF");  // a snapshot
}

}  // namespace
}  // namespace mc
