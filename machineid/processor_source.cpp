/*
 * Reads the first processor's identifier through a TCnCpuId and, where it comes back empty, works
 * out the reason. The visit runs over a wrapper that notes how the affinity calls went, and the
 * reason is chosen from those notes afterwards.
 */
#include "machineid/processor_source.h"

namespace mc {

namespace {

// Passes every call on and keeps what the visit's first steps gave.
class WatchedProcessors final : public ProcessorSeam {
 public:
  explicit WatchedProcessors(ProcessorSeam& inner) : inner_(inner) {}
  // Both start as true, so a call that was not made is not given as the reason.
  bool affinityRead = true, firstSelected = true;
  int selections = 0;

  std::uint32_t ProcessorCount() override { return inner_.ProcessorCount(); }
  bool GetAffinity(ProcessorSet& processors) override {
    affinityRead = inner_.GetAffinity(processors);
    return affinityRead;
  }
  bool SetAffinity(const ProcessorSet& processors) override {
    const bool ok = inner_.SetAffinity(processors);
    // Only the first selection counts here; later calls, such as putting the affinity back, must
    // not overwrite it.
    if (selections++ == 0) firstSelected = ok;
    return ok;
  }
  // This has to be passed on: the base class answers kRefused, which would hide a kOutOfReach from
  // the inner seam.
  AffinityFailure LastAffinityFailure() const override { return inner_.LastAffinityFailure(); }
  bool HasCpuId() override { return inner_.HasCpuId(); }
  CpuIdRegisters CpuIdLeaf1() override { return inner_.CpuIdLeaf1(); }

 private:
  ProcessorSeam& inner_;
};

}  // namespace

std::string ProcessorOutOfReachDetail(const TCnCpuId& cpu) {
  return "it may run on processors " + cpu.AllowedProcessors().List() +
         " only: a cpuset, container, service or job keeps it off processor 0";
}

SourceReading ReadFirstProcessorSource(ProcessorSeam& inner) {
  WatchedProcessors processors(inner);
  const TCnCpuId cpu(processors);
  if (cpu.FirstProcessorOutOfReach()) {
    return Unanswered(SourceFailure::kOutOfReach, ProcessorOutOfReachDetail(cpu));
  }
  std::string why;
  if (cpu.ProcessorCount() <= 0) {
    why = "no processors reported";
  } else if (!processors.affinityRead) {
    why = "the process affinity cannot be read";
  } else if (!processors.firstSelected) {
    why = "processor 0 cannot be selected";
  } else {
    why = "processor 0 has no CPUID";
  }
  // Answered drops the reason when the identifier is not empty.
  return Answered(cpu.FirstProcessorId(), why);
}

}  // namespace mc
