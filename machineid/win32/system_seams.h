// This Windows machine's seams and the units over them, each started on
// first use and ended when the program ends (the sources of
// machineid/system.h are made over them).
#pragma once

#include <cstdint>

#include "machineid/CnIP.h"
#include "machineid/platform.h"

namespace mc {

PlatformSeams& SystemPlatform();

// dwPlatformId of the running system, read once, at the first call.
std::uint32_t PlatformFamily();

// The adapter address unit over SystemPlatform()'s modules.
const CnIpUnit& SystemCnIpUnit();

}  // namespace mc
