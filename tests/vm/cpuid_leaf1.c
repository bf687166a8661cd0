/* Prints CPUID leaf 1 (EAX EBX ECX EDX) as four words of 8 uppercase hex
 * digits: the device table's own reading of the test machine's processor,
 * independent of the program under test. Built statically so that it runs
 * in the test machine's initramfs and in any root it changes into. */
#include <cpuid.h>
#include <stdio.h>

int main(void) {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    fputs("cpuid_leaf1: the processor has no leaf 1\n", stderr);
    return 1;
  }
  printf("%08X %08X %08X %08X\n", eax, ebx, ecx, edx);
  return 0;
}
