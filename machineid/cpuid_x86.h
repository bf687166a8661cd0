// The CPUID instruction and the EFLAGS ID test on the processor that runs
// the calling thread. Processors of other architectures have neither.
#pragma once

#include "machineid/processors.h"

namespace mc {

bool ProcessorHasCpuId();
// Leaf 1; all zero where there is no CPUID.
ProcessorSeam::CpuIdRegisters CpuIdLeaf1Registers();

}  // namespace mc
