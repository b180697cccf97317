/*
 * Asks the platform layer, with an address-space limit overriding the affinity count.
 */
#include "Cores.h"

#include "Processors.h"

namespace quorbel {

bool AddressSpaceLimited() { return platform::AddressSpaceLimited(); }

unsigned UsableCores() {
  if (AddressSpaceLimited()) return 1;
  return platform::AffinityCores();
}

}  // namespace quorbel
