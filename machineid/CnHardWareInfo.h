// Unit CnHardWareInfo: TCnCpuId, the CPUID leaf 1 signature of every
// processor, taken by binding the process to each processor in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machineid/processors.h"

namespace mc {

class TCnCpuId {
 public:
  // Visits the processors; never fails towards the caller. The process
  // affinity is what it was before when construction returns.
  explicit TCnCpuId(ProcessorSeam& processors);

  std::int32_t ProcessorCount() const { return processorCount_; }
  // One entry a processor visited: 1 with CPUID, 0 without.
  const std::vector<int>& CpuIdAvailable() const { return cpuIdAvailable_; }
  // The same processors' identifiers, empty without CPUID.
  const std::vector<std::string>& ProcessorIds() const { return processorIds_; }
  bool DashedIds() const { return dashedIds_; }
  void SetDashedIds(bool dashed) { dashedIds_ = dashed; }

  // Entry 0 of ProcessorIds, or empty.
  std::string FirstProcessorId() const;
  // Whether the visit could not start because this process may not run on
  // processor 0, which the machine has: FirstProcessorId is then empty
  // here but not where the process may go there.
  bool FirstProcessorOutOfReach() const { return firstProcessorOutOfReach_; }
  // The processors the process might run on before the visit, and after it.
  const ProcessorSet& AllowedProcessors() const { return allowedProcessors_; }
  // About the processor that runs the calling thread.
  bool HasCpuId();
  std::string ReadProcessorId();

 private:
  void CollectProcessorIds();

  ProcessorSeam& processors_;
  std::int32_t processorCount_ = 0;
  std::vector<int> cpuIdAvailable_;
  std::vector<std::string> processorIds_;
  bool dashedIds_ = false;
  ProcessorSet allowedProcessors_;
  bool firstProcessorOutOfReach_ = false;
};

// EAX, EBX, ECX, EDX as 8 upper-case hex digits each, "-" between them
// when dashed.
std::string FormatProcessorId(const ProcessorSeam::CpuIdRegisters& registers, bool dashed);

}  // namespace mc
