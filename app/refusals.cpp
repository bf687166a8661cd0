/*
 * Turns the filled parts of a shortfall into a single refusal: the first non-empty one wins and
 * its text goes into the message.
 */
#include "app/refusals.h"

#include "app/texts.h"

namespace mc {

std::optional<Refusal> RefusalOf(const SourceShortfall& shortfall) {
  if (!shortfall.machine.empty()) {
    return Refusal{RefusalKind::kMachineNotVisible, texts::MachineNotVisible(shortfall.machine)};
  }
  // With rights and processor both filled, only rights is reported.
  if (!shortfall.rights.empty()) {
    return Refusal{RefusalKind::kRightsMissing, texts::RightsMissing(shortfall.rights)};
  }
  if (!shortfall.processor.empty()) {
    return Refusal{RefusalKind::kProcessorOutOfReach,
                   texts::ProcessorOutOfReach(shortfall.processor)};
  }
  return std::nullopt;
}

}  // namespace mc
