// The Linux processor seam against a model of the kernel's affinity calls,
// on machines larger than one mask word and in confined processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "machineid/CnHardWareInfo.h"
#include "machineid/linux/processors.h"

namespace mc {
namespace {

ProcessorSet Range(std::uint32_t first, std::uint32_t last) {
  ProcessorSet set;
  for (std::uint32_t p = first; p <= last; ++p) set.Add(p);
  return set;
}

// The kernel's rules: its CPU masks hold `possible` processors, and
// sched_getaffinity refuses a smaller buffer (EINVAL); sched_setaffinity
// reads what it is given, drops processors it has not, keeps those the
// cpuset allows among the ones online, and refuses (EINVAL) when none is
// left; the thread's affinity is then what was kept.
class ModelKernel final : public ProcessorKernel {
 public:
  std::uint32_t possible = 256;
  ProcessorSet online = Range(0, 255);
  ProcessorSet cpuset = Range(0, 255);
  ProcessorSet affinity = Range(0, 255);
  int getCalls = 0;

  int GetAffinity(std::size_t setSize, cpu_set_t* set) override {
    ++getCalls;
    const std::size_t maskBytes = (possible + 63) / 64 * 8;
    if (setSize < maskBytes || setSize % sizeof(long) != 0) return EINVAL;
    CPU_ZERO_S(setSize, set);
    for (std::uint32_t p : affinity.Members()) CPU_SET_S(p, setSize, set);
    return 0;
  }
  int SetAffinity(std::size_t setSize, const cpu_set_t* set) override {
    ProcessorSet kept;
    for (std::uint32_t p = 0; p < possible && p < setSize * 8; ++p) {
      if (CPU_ISSET_S(p, setSize, set) && online.Has(p) && cpuset.Has(p)) kept.Add(p);
    }
    if (kept.Empty()) return EINVAL;
    affinity = kept;
    return 0;
  }
  std::optional<std::string> OnlineProcessors() override { return online.List() + "\n"; }
};

TEST(LinuxProcessors, AffinityBeyond64ProcessorsIsReadAndPutBackExactly) {
  struct Case {
    const char* what;
    std::uint32_t possible;
    ProcessorSet affinity;
  } cases[] = {
      {"all 256", 256, Range(0, 255)},
      {"none below 64 (taskset -c 64-127)", 256, Range(64, 127)},
      {"one processor above 64", 256, ProcessorSet::Only(200)},
      {"a kernel built for 4096", 4096, Range(0, 255)},
  };
  for (const Case& c : cases) {
    ModelKernel kernel;
    kernel.possible = c.possible;
    kernel.affinity = c.affinity;
    LinuxProcessorSeam processors(kernel);
    EXPECT_EQ(processors.ProcessorCount(), 256u) << c.what;
    const TCnCpuId cpu(processors);
    EXPECT_EQ(cpu.AllowedProcessors(), c.affinity) << c.what;
    EXPECT_EQ(kernel.affinity, c.affinity) << c.what << ": now " << kernel.affinity.List();
    EXPECT_EQ(cpu.ProcessorIds().size(), 32u)
        << c.what;  // processors 0-31, which the cpuset allows
    EXPECT_FALSE(cpu.FirstProcessorOutOfReach()) << c.what;
  }
}

TEST(LinuxProcessors, ACpusetWithoutProcessor0PutsItOutOfReach) {
  struct Case {
    const char* what;
    ProcessorSet online, cpuset;
    bool outOfReach;
  } cases[] = {
      {"cpuset 64-255", Range(0, 255), Range(64, 255), true},
      {"AllowedCPUs=1", Range(0, 255), ProcessorSet::Only(1), true},
      {"processor 0 offline", Range(1, 255), Range(0, 255), false},
  };
  for (const Case& c : cases) {
    ModelKernel kernel;
    kernel.online = c.online;
    kernel.cpuset = c.cpuset;
    kernel.affinity = ProcessorSet();
    for (std::uint32_t p : c.cpuset.Members()) {
      if (c.online.Has(p)) kernel.affinity.Add(p);
    }
    const ProcessorSet before = kernel.affinity;
    LinuxProcessorSeam processors(kernel);
    const TCnCpuId cpu(processors);
    EXPECT_EQ(cpu.FirstProcessorId(), "") << c.what;
    EXPECT_THAT(cpu.ProcessorIds(), ::testing::IsEmpty()) << c.what;
    EXPECT_EQ(cpu.FirstProcessorOutOfReach(), c.outOfReach) << c.what;
    EXPECT_EQ(kernel.affinity, before) << c.what;
  }
}

TEST(LinuxProcessors, AnUnreadableAffinityVisitsNothingAndChangesNothing) {
  class Refusing final : public ProcessorKernel {
   public:
    int sets = 0;
    int GetAffinity(std::size_t, cpu_set_t*) override { return EPERM; }
    int SetAffinity(std::size_t, const cpu_set_t*) override {
      ++sets;
      return 0;
    }
    std::optional<std::string> OnlineProcessors() override { return "0-3"; }
  } kernel;
  LinuxProcessorSeam processors(kernel);
  const TCnCpuId cpu(processors);
  EXPECT_EQ(cpu.ProcessorCount(), 4);
  EXPECT_THAT(cpu.ProcessorIds(), ::testing::IsEmpty());
  EXPECT_EQ(kernel.sets, 0);
}

}  // namespace
}  // namespace mc
