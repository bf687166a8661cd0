/*
 * Allows colour when standard error is a terminal and the environment permits.
 */
#include <unistd.h>

#include <cstdlib>

#include "app/cli/colours.h"

namespace mc {

bool StandardErrorTakesColours() {
  return isatty(STDERR_FILENO) != 0 && ColoursWanted(std::getenv("NO_COLOR"), std::getenv("TERM"));
}

}  // namespace mc
