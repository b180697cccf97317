// A POSIX system without Linux's extras: every one is answered as not here, and each unit takes
// its plain POSIX way.
#include "LinuxExtras.h"

namespace platform::linux_extras {

bool AffinityCount(unsigned&) { return false; }
bool AdviseHugePages(void*, size_t) { return false; }
bool PopulateWrite(void*, size_t) { return false; }
bool DiscardPages(void*, size_t) { return false; }
Remapped Resize(void*&, size_t, size_t) { return Remapped::kNotHere; }
bool ExecutablePath(std::string&) { return false; }

}  // namespace platform::linux_extras
