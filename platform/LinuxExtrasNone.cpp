// A POSIX system without Linux's extras: every one is answered as not here, and each unit takes
// its plain POSIX way.
#include "LinuxExtras.h"

#include <cerrno>

namespace platform::linux_extras {

bool AffinityCount(unsigned&) { return false; }
bool AdviseHugePages(void*, size_t) { return false; }
bool PopulateWrite(void*, size_t) { return false; }
bool DiscardPages(void*, size_t) { return false; }
Remapped Resize(void*&, size_t, size_t) { return Remapped::kNotHere; }
bool ExecutablePath(std::string&) { return false; }
int OpenNamelessTemporary(const std::string&, int& failure) {
  failure = 0;
  return -1;
}
int NameNamelessTemporary(int, const std::string&) { return ENOSYS; }
bool StartWriteback(int, int64_t, size_t) { return false; }
bool CurrentUmask(unsigned&) { return false; }

}  // namespace platform::linux_extras
