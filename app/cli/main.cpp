#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return mc::RunMachineCodeCli(args, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0,
                               mc::SystemMachineAccess());
}
