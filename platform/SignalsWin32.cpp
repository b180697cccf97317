/*
 * Touches no mask: previous_ is only zeroed, restore_ stays false.
 */
#include "Signals.h"

namespace platform {

NewThreadsBlockSignals::NewThreadsBlockSignals() : previous_{} {}

NewThreadsBlockSignals::~NewThreadsBlockSignals() = default;

}  // namespace platform
