#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// Writes all of `size` bytes at `data` to the descriptor `fd`: 0, or the errno of the first
/// failure. A write beyond the file-size limit fails with EFBIG instead of ending the process
/// with a signal, so that the run can report it and keep the older output; a write that makes
/// no progress and gives no reason is EIO, never a loop.
int WriteAll(int fd, const char* data, size_t size) noexcept;

/// The same for a log's lines, which are text for a person: the system's handling of the
/// file-size limit as it is, since the writes are many and small and two more system calls
/// each would count. The bytes go as they are, LF line ends included; only a Windows console
/// is given the characters (UTF-8 in `data`) rather than bytes, so that they show whatever its
/// code page. Safe in the crash flush: no allocation.
int WriteAllAsItIs(int fd, const char* data, size_t size) noexcept;

/// Asks the system to start putting the `size` bytes written at `offset` on the disk now,
/// beside the work that goes on, rather than all of them in the sync at the end. A hint: where
/// the system or the file cannot take it (a pipe, a device) nothing is done.
void StartWritingBack(int fd, int64_t offset, size_t size) noexcept;

}  // namespace platform
