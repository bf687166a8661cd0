// The processors on Linux, for the processor visit.
#pragma once

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "machineid/processors.h"

namespace mc {

// The kernel's affinity calls for the calling thread and its list of the
// processors online; tests put a model of a kernel in its place.
class ProcessorKernel {
 public:
  virtual ~ProcessorKernel() = default;
  // sched_getaffinity and sched_setaffinity: 0, or the errno value.
  virtual int GetAffinity(std::size_t setSize, cpu_set_t* set) = 0;
  virtual int SetAffinity(std::size_t setSize, const cpu_set_t* set) = 0;
  // The online list (e.g. "0-255"), or nullopt when unreadable.
  virtual std::optional<std::string> OnlineProcessors() = 0;
};

// The running kernel's.
ProcessorKernel& SystemProcessorKernel();

// The calling thread's affinity (the program has one thread when it asks)
// in CPU sets as large as the kernel's, CPUID and the EFLAGS ID test on
// x86; no CPUID elsewhere.
class LinuxProcessorSeam final : public ProcessorSeam {
 public:
  explicit LinuxProcessorSeam(ProcessorKernel& kernel) : kernel_(kernel) {}
  // The processors online.
  std::uint32_t ProcessorCount() override;
  bool GetAffinity(ProcessorSet& processors) override;
  bool SetAffinity(const ProcessorSet& processors) override;
  AffinityFailure LastAffinityFailure() const override { return failure_; }
  bool HasCpuId() override;
  CpuIdRegisters CpuIdLeaf1() override;

 private:
  ProcessorSet Online();

  ProcessorKernel& kernel_;
  std::size_t setBits_ = 0;  // the size of CPU set the kernel last accepted
  AffinityFailure failure_ = AffinityFailure::kNone;
};

}  // namespace mc
