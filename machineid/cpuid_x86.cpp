#include "machineid/cpuid_x86.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace mc {

bool ProcessorHasCpuId() {
#if defined(__x86_64__)
  // CPUID exists when the ID flag (bit 21) of EFLAGS can be changed. The
  // pushes step over the red zone, where the compiler may keep locals.
  std::uint64_t before, after;
  __asm__ volatile(
      "subq $128, %%rsp\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "movq %0, %1\n\t"
      "xorq $0x200000, %1\n\t"
      "pushq %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "popq %1\n\t"
      "pushq %0\n\t"
      "popfq\n\t"
      "addq $128, %%rsp"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0;
#elif defined(__i386__)
  std::uint32_t before, after;
  __asm__ volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0;
#else
  return false;
#endif
}

ProcessorSeam::CpuIdRegisters CpuIdLeaf1Registers() {
  ProcessorSeam::CpuIdRegisters r{0, 0, 0, 0};
#if defined(__x86_64__) || defined(__i386__)
  __cpuid(1, r.eax, r.ebx, r.ecx, r.edx);
#endif
  return r;
}

}  // namespace mc
