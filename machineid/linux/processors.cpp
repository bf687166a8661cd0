/*
 * Counts the online processors, reads and sets the calling thread's affinity, and passes the CPUID
 * questions on. The kernel is reached through a ProcessorKernel, whose affinity calls hand back
 * errno values as results. GetAffinity searches for a set size that the kernel accepts and keeps
 * it in setBits_; SetAffinity makes its own set at least that large, so it profits from an earlier
 * GetAffinity. SetAffinity leaves its outcome in failure_ for LastAffinityFailure.
 */
#include "machineid/linux/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "machineid/cpuid_x86.h"
#include "machineid/linux/sysfs.h"

namespace mc {

namespace {

// cpu_set_t's own size; the kernel's sets may be larger.
constexpr std::size_t kFirstSetBits = CPU_SETSIZE;
// Bounds the doubling in GetAffinity: 1024, 2048 and so on to 1048576, after which a kernel that
// still answers EINVAL counts as a failure.
constexpr std::size_t kMostSetBits = std::size_t{1} << 20;

// A CPU set of `bits` processors from CPU_ALLOC, zeroed.
class CpuSetBuffer {
 public:
  explicit CpuSetBuffer(std::size_t bits) : set_(CPU_ALLOC(bits)), size_(CPU_ALLOC_SIZE(bits)) {
    if (set_ != nullptr) CPU_ZERO_S(size_, set_);
  }
  ~CpuSetBuffer() {
    if (set_ != nullptr) CPU_FREE(set_);
  }
  CpuSetBuffer(const CpuSetBuffer&) = delete;
  CpuSetBuffer& operator=(const CpuSetBuffer&) = delete;
  cpu_set_t* get() const { return set_; }
  std::size_t size() const { return size_; }
  // CPU_ALLOC_SIZE rounds up to whole words, so this can exceed the number asked for: 1 processor
  // gives 64 bits where a word has 8 bytes.
  std::size_t bits() const { return size_ * 8; }

 private:
  cpu_set_t* set_;
  std::size_t size_;
};

class SystemKernel final : public ProcessorKernel {
 public:
  int GetAffinity(std::size_t setSize, cpu_set_t* set) override {
    return sched_getaffinity(0, setSize, set) == 0 ? 0 : errno;
  }
  int SetAffinity(std::size_t setSize, const cpu_set_t* set) override {
    return sched_setaffinity(0, setSize, set) == 0 ? 0 : errno;
  }
  std::optional<std::string> OnlineProcessors() override {
    return linux_fs::ReadLine(linux_fs::Roots{}.sys + "/devices/system/cpu/online");
  }
};

}  // namespace

ProcessorKernel& SystemProcessorKernel() {
  static SystemKernel kernel;
  return kernel;
}

ProcessorSet LinuxProcessorSeam::Online() {
  if (const std::optional<std::string> list = kernel_.OnlineProcessors()) {
    if (std::optional<ProcessorSet> online = ProcessorSet::FromList(*list)) return *online;
  }
  ProcessorSet online;
  // Without a usable list the processors are taken to be numbered from 0 without gaps: a count of
  // 4 gives 0 to 3, and a failed sysconf (-1) gives an empty set.
  for (long p = 0, count = sysconf(_SC_NPROCESSORS_ONLN); p < count; ++p) {
    online.Add(static_cast<std::uint32_t>(p));
  }
  return online;
}

std::uint32_t LinuxProcessorSeam::ProcessorCount() { return Online().Count(); }

bool LinuxProcessorSeam::GetAffinity(ProcessorSet& processors) {
  // The kernel refuses a set smaller than its own: grow until it fits.
  for (std::size_t bits = kFirstSetBits; bits <= kMostSetBits; bits *= 2) {
    const CpuSetBuffer set(bits);
    if (set.get() == nullptr) return false;
    const int error = kernel_.GetAffinity(set.size(), set.get());
    if (error == EINVAL) continue;
    if (error != 0) return false;
    setBits_ = set.bits();
    // Drops whatever the caller's set held. The failing returns leave that set untouched.
    processors = ProcessorSet();
    for (std::size_t p = 0; p < set.bits(); ++p) {
      if (CPU_ISSET_S(p, set.size(), set.get())) processors.Add(static_cast<std::uint32_t>(p));
    }
    return true;
  }
  return false;
}

bool LinuxProcessorSeam::SetAffinity(const ProcessorSet& processors) {
  failure_ = AffinityFailure::kRefused;
  const CpuSetBuffer set(std::max<std::size_t>({setBits_, processors.End(), 1}));
  if (set.get() == nullptr) return false;
  for (std::uint32_t p : processors.Members()) CPU_SET_S(p, set.size(), set.get());
  const int error = kernel_.SetAffinity(set.size(), set.get());
  if (error == 0) {
    failure_ = AffinityFailure::kNone;
    return true;
  }
  // The kernel refuses a set without a processor that is online and that
  // the process's cpuset allows: online ones mean the cpuset kept them out.
  if (error == EINVAL && !processors.Empty()) {
    // If 2 and 3 are online but the cpuset allows 0 and 1, asking for {2, 3} ends in kOutOfReach;
    // with 3 offline it stays kRefused.
    const ProcessorSet online = Online();
    const std::vector<std::uint32_t> members = processors.Members();
    if (std::all_of(members.begin(), members.end(),
                    [&](std::uint32_t p) { return online.Has(p); })) {
      failure_ = AffinityFailure::kOutOfReach;
    }
  }
  return false;
}

bool LinuxProcessorSeam::HasCpuId() { return ProcessorHasCpuId(); }

ProcessorSeam::CpuIdRegisters LinuxProcessorSeam::CpuIdLeaf1() { return CpuIdLeaf1Registers(); }

}  // namespace mc
