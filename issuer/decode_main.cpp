// machinecode-decode: the vendor's side. Turns machine codes back into the
// identifier and the name they were made from.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "issuer/decoder_cli.h"
#include "issuer/standard_input.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetConsoleOutputCP(CP_UTF8);  // the names are printed in UTF-8
#endif
  try {
    const std::unique_ptr<std::streambuf> input = mc::StandardInputBuffer();
    std::istream in(input ? input.get() : std::cin.rdbuf());
    return mc::RunMachineCodeDecode(std::vector<std::string>(argv + 1, argv + argc), in,
                                    std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "machinecode-decode: out of memory\n";
    return mc::kDecoderOutOfMemory;
  }
}
