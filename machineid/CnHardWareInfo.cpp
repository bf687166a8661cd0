#include "machineid/CnHardWareInfo.h"

#include <algorithm>
#include <cstdio>

namespace mc {

namespace {

// The affinity mask is 32 bits wide: processors from 32 on have no bit to
// name them, so the visit stops before them.
constexpr std::uint32_t kMaskBits = 32;

// Puts the process mask back when the visit ends, however it ends.
class AffinityRestorer {
 public:
  AffinityRestorer(ProcessorSeam& processors, std::uint64_t processMask)
      : processors_(processors), processMask_(processMask) {}
  ~AffinityRestorer() { processors_.SetAffinityMask(processMask_); }
  AffinityRestorer(const AffinityRestorer&) = delete;
  AffinityRestorer& operator=(const AffinityRestorer&) = delete;

 private:
  ProcessorSeam& processors_;
  std::uint64_t processMask_;
};

}  // namespace

std::string FormatProcessorId(const ProcessorSeam::CpuIdRegisters& r, bool dashed) {
  char text[40];
  std::snprintf(text, sizeof text, dashed ? "%.8X-%.8X-%.8X-%.8X" : "%.8X%.8X%.8X%.8X",
                static_cast<unsigned>(r.eax), static_cast<unsigned>(r.ebx),
                static_cast<unsigned>(r.ecx), static_cast<unsigned>(r.edx));
  return text;
}

TCnCpuId::TCnCpuId(ProcessorSeam& processors) : processors_(processors) { CollectProcessorIds(); }

void TCnCpuId::CollectProcessorIds() {
  processorCount_ = 0;
  cpuIdAvailable_.clear();
  processorIds_.clear();
  processorCount_ = static_cast<std::int32_t>(processors_.ProcessorCount());

  std::uint64_t processMask = 0, systemMask = 0;
  if (!processors_.GetAffinityMask(processMask, systemMask)) return;

  AffinityRestorer restorer(processors_, processMask);
  const auto visited = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(processorCount_, 0)), kMaskBits);
  for (std::uint32_t i = 0; i < visited; ++i) {
    if (!processors_.SetAffinityMask(std::uint64_t{1} << i)) break;
    const bool hasCpuId = HasCpuId();
    cpuIdAvailable_.push_back(hasCpuId ? 1 : 0);
    processorIds_.push_back(hasCpuId ? ReadProcessorId() : std::string());
  }
}

std::string TCnCpuId::FirstProcessorId() const {
  return processorIds_.empty() ? std::string() : processorIds_.front();
}

bool TCnCpuId::HasCpuId() { return processors_.HasCpuId(); }

std::string TCnCpuId::ReadProcessorId() {
  return FormatProcessorId(processors_.CpuIdLeaf1(), dashedIds_);
}

}  // namespace mc
