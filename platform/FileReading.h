#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reading a file: opened by its name or standard input, read in order or at offsets. An open
// file is a descriptor, an int, as the readers hand it to one another and to their threads.

namespace platform {

/// Opens `path` to read, in binary, not inherited by programs started from here: its
/// descriptor, or -1 (LastFailure() tells why).
int OpenToRead(const std::string& path);

/// The same, but without waiting for a writer where `path` is a FIFO (O_NONBLOCK), for a file
/// that must be a regular one and is refused otherwise.
int OpenToReadWithoutWaiting(const std::string& path);

/// A descriptor of its own on standard input, closed as any file's is; -1 where there is none.
int DuplicateStandardInput();

/// Closes what OpenToRead or DuplicateStandardInput gave.
void CloseFile(int fd) noexcept;

/// Reads up to `count` bytes at the file's position, moving it on: the number read, 0 at the
/// end, or -1. A read interrupted by a signal is made again.
int64_t ReadSome(int fd, char* into, size_t count);

/// Reads up to `count` bytes at `offset`, leaving the file's position as it is, so that several
/// threads may read one file at once: the number read, 0 at the end, or -1. A read interrupted
/// by a signal is made again.
int64_t ReadAt(int fd, int64_t offset, char* into, size_t count);

/// Whether `fd` is a regular file whose position is its start, as a file is that nobody read
/// from before; its size in `size` then. A pipe, a socket, a terminal, or standard input left
/// part-read by whoever ran the program, is not.
bool IsRegularFileAtStart(int fd, int64_t& size);

/// What a file is, as a check before it is read tells it.
enum class FileKind { kRegular, kDirectory, kPipe, kOther };

/// What `path` names, following links; false on a failure, which LastFailure() tells.
bool KindOf(const std::string& path, FileKind& kind);

/// What standard input is; false on a failure (none is open), which LastFailure() tells.
bool KindOfStandardInput(FileKind& kind);

/// Whether the latest failure of a call on this thread was that a file or folder is not there.
bool LastFailureIsNotFound();

/// The system's words for the latest failure of a call on this thread ("No such file or
/// directory").
std::string LastFailure();

}  // namespace platform
