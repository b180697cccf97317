#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What only Linux gives, for the POSIX halves of the other units and for them alone. Each is
// asked for on its own and answers whether it was there: where it was not (an older kernel, or
// a build without the extras, which is what macOS and the BSDs get), the half falls back to
// plain POSIX. LinuxExtrasLinux.cpp has them; LinuxExtrasNone.cpp answers that none is here.

namespace platform::linux_extras {

/// The number of processors in the process's affinity mask (sched_getaffinity); false where
/// it is not known.
bool AffinityCount(unsigned& count);

/// Asks for transparent huge pages behind `bytes` at `pages` (MADV_HUGEPAGE); false where the
/// advice is not given.
bool AdviseHugePages(void* pages, size_t bytes);

/// Faults the pages in, writable, without writing them (MADV_POPULATE_WRITE, Linux 5.14);
/// false where it was not done.
bool PopulateWrite(void* pages, size_t bytes);

/// Gives pages back to the system, keeping the mapping, so that they read as zero when next
/// touched, also for memory of the heap (MADV_DONTNEED); false where it was not done.
bool DiscardPages(void* pages, size_t bytes);

/// What a resize of a mapping by the kernel did.
enum class Remapped { kDone, kFailed, kNotHere };

/// Resizes the anonymous mapping `pages` from `old_bytes` to `new_bytes`, both whole pages,
/// moving it where it must grow and cannot in place (mremap); `pages` is the new place.
/// kNotHere where the kernel cannot, or where a tool that watches memory does not see it.
Remapped Resize(void*& pages, size_t old_bytes, size_t new_bytes);

/// The running program's path with every link resolved (/proc/self/exe); false where it is
/// not known that way.
bool ExecutablePath(std::string& path);

/// Opens a new file without a name in `folder` to write (O_TMPFILE), one that
/// NameNamelessTemporary can name later: its descriptor, or -1 with `failure` the errno of a
/// failure that a named file would meet too, or 0 where the system or the file system cannot
/// make such a file.
int OpenNamelessTemporary(const std::string& folder, int& failure);

/// Gives the file of OpenNamelessTemporary the name `path` (linkat through /proc/self/fd): 0,
/// or the errno (EEXIST: the name is taken).
int NameNamelessTemporary(int fd, const std::string& path);

/// Starts the writeback of `size` bytes of `fd` at `offset` (sync_file_range); false where it
/// was not started.
bool StartWriteback(int fd, int64_t offset, size_t size);

/// The process's umask, read without changing it (/proc/self/status); false where it cannot be
/// read that way.
bool CurrentUmask(unsigned& mask);

}  // namespace platform::linux_extras
