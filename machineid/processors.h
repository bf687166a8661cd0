// The processors, as the processor visit of both platforms sees them: the
// count, the process affinity, the EFLAGS ID test and CPUID leaf 1 on the
// processor that runs the caller. Each backend answers them with its own
// calls; tests put fakes in their place.
#pragma once

#include <cstdint>

#include "machineid/processor_set.h"

namespace mc {

// Why the last change of affinity failed.
enum class AffinityFailure {
  kNone,
  kOutOfReach,  // the processor is there, but this process may not run on it
                // (a cpuset, a container, a service's allowed processors, a job)
  kRefused,     // no such processor, or the system refused for another reason
};

class ProcessorSeam {
 public:
  struct CpuIdRegisters {
    std::uint32_t eax, ebx, ecx, edx;
  };

  virtual ~ProcessorSeam() = default;
  virtual std::uint32_t ProcessorCount() = 0;
  // The processors the process may run on now; false when unreadable.
  virtual bool GetAffinity(ProcessorSet& processors) = 0;
  // Lets the process run on `processors` only, and the caller then runs on
  // one of them. A set read by GetAffinity is put back exactly.
  virtual bool SetAffinity(const ProcessorSet& processors) = 0;
  virtual AffinityFailure LastAffinityFailure() const { return AffinityFailure::kRefused; }
  virtual bool HasCpuId() = 0;
  virtual CpuIdRegisters CpuIdLeaf1() = 0;
};

// The process's affinity, read when made and put back when it ends, however
// that happens; nothing is put back when it could not be read.
class SavedAffinity {
 public:
  explicit SavedAffinity(ProcessorSeam& processors) : processors_(processors) {
    read_ = processors_.GetAffinity(saved_);
    if (!read_) saved_ = ProcessorSet();
  }
  ~SavedAffinity() {
    if (read_) processors_.SetAffinity(saved_);
  }
  SavedAffinity(const SavedAffinity&) = delete;
  SavedAffinity& operator=(const SavedAffinity&) = delete;

  bool Read() const { return read_; }
  // The processors the process might run on; empty when unreadable.
  const ProcessorSet& Processors() const { return saved_; }

 private:
  ProcessorSeam& processors_;
  ProcessorSet saved_;
  bool read_ = false;
};

}  // namespace mc
