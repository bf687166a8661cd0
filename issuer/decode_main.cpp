// machinecode-decode: the vendor's side. Turns machine codes back into the
// identifier and the name they were made from.
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "issuer/decoder_cli.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetConsoleOutputCP(CP_UTF8);  // the names are printed in UTF-8
#endif
  return mc::RunMachineCodeDecode(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                  std::cout, std::cerr);
}
