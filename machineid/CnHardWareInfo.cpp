/*
 * Collects a CPUID signature from each processor it can bind to, in index order from 0. The
 * constructor does the whole visit, and the getters then report what it stored. The visit ends at
 * the first processor that cannot be bound, so entry i of both lists belongs to processor i.
 */
#include "machineid/CnHardWareInfo.h"
#include "text/hex.h"

#include <algorithm>

namespace mc {

namespace {

// The visit names each processor by a bit of a 32-bit mask, as the tool
// always has, so it stops before processor 32; P comes from processor 0
// either way.
constexpr std::uint32_t kMaskBits = 32;

}  // namespace

std::string FormatProcessorId(const ProcessorSeam::CpuIdRegisters& r, bool dashed) {
  const char* separator = dashed ? "-" : "";
  return HexDigits(r.eax, 8) + separator + HexDigits(r.ebx, 8) + separator + HexDigits(r.ecx, 8) +
         separator + HexDigits(r.edx, 8);
}

// dashedIds_ is still false here, so the stored identifiers have no dashes; SetDashedIds affects
// only later calls of ReadProcessorId.
TCnCpuId::TCnCpuId(ProcessorSeam& processors) : processors_(processors) { CollectProcessorIds(); }

void TCnCpuId::CollectProcessorIds() {
  cpuIdAvailable_.clear();
  processorIds_.clear();
  allowedProcessors_ = ProcessorSet();
  firstProcessorOutOfReach_ = false;
  processorCount_ = static_cast<std::int32_t>(processors_.ProcessorCount());

  const SavedAffinity saved(processors_);
  allowedProcessors_ = saved.Processors();
  if (!saved.Read()) return;

  // A negative count becomes 0 before the cast, which would otherwise make it huge and pass as 32.
  const auto visited =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(processorCount_, 0)), kMaskBits);
  for (std::uint32_t i = 0; i < visited; ++i) {
    if (!processors_.SetAffinity(ProcessorSet::Only(i))) {
      // A failure at a later processor leaves the flag false, because entry 0 is already stored by
      // then.
      firstProcessorOutOfReach_ =
          i == 0 && processors_.LastAffinityFailure() == AffinityFailure::kOutOfReach;
      break;
    }
    // Both queries describe the processor running the thread, so they must follow the successful
    // bind.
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
