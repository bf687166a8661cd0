// P as both platforms read it: the processor visit of unit CnHardWareInfo,
// its first processor's CPUID leaf 1, or why there is none.
#pragma once

#include "machineid/CnHardWareInfo.h"
#include "machineid/processors.h"
#include "machineid/sources.h"

namespace mc {

// One visit of the processors; P, or why it is empty. Out of reach where
// processor 0 is, with ProcessorOutOfReachDetail as its detail.
SourceReading ReadFirstProcessorSource(ProcessorSeam& processors);

// Why P could not be read where processor 0 is out of the process's reach.
std::string ProcessorOutOfReachDetail(const TCnCpuId& cpu);

}  // namespace mc
