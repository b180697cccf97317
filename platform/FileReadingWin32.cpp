#include "FileReading.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "Win32Text.h"

// A descriptor here is the C runtime's, over a handle opened through the wide API, so that any
// name opens whatever the code page, and in binary, so that no CR is added or taken away. The
// reads go to the handle itself: the C runtime's own reads would cap a read at 4 GB and, on a
// pipe, hold back a byte of their own.

namespace platform {
namespace {

// The largest read asked of the system at once; ReadFile takes a 32-bit count.
constexpr size_t kMostAtOnce = 0x40000000;

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Whether `wide` names a folder: the system says "access denied" when one is opened as a file,
// where POSIX says "is a directory".
bool IsFolder(const std::wstring& wide) {
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A descriptor for `handle`, which it then owns; -1 with errno set, and the handle closed,
// where the C runtime has no descriptor left.
int DescriptorOf(HANDLE handle) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

// What the system says a handle is. A file of the disk may still be a folder.
FileKind KindOfHandle(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (::GetFileInformationByHandle(handle, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::kDirectory;
      }
      return FileKind::kRegular;
    }
    case FILE_TYPE_PIPE:
      return FileKind::kPipe;
    default:  // a console, NUL, a printer port
      return FileKind::kOther;
  }
}

// A read that ended the way the end of the input does: the writer of a pipe closed it, or a
// positioned read began past the end.
bool IsEnd(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF; }

}  // namespace

int OpenToRead(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  if (wide.empty()) {
    errno = ENOENT;  // no name, or one that is not UTF-8, which no file on Windows can have
    return -1;
  }
  // Others may go on writing, renaming or removing the file while it is read, as on POSIX. No
  // security attributes: the handle is not inherited by programs started from here.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    errno = error == ERROR_ACCESS_DENIED && IsFolder(wide) ? EISDIR : win32::ErrnoOf(error);
    return -1;
  }
  return DescriptorOf(handle);
}

// Opening a pipe's client end never waits for a writer on Windows.
int OpenToReadWithoutWaiting(const std::string& path) { return OpenToRead(path); }

int DuplicateStandardInput() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE own = nullptr;
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    errno = EBADF;  // started with no standard input at all, as programs without a console are
    return -1;
  }
  if (!::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    win32::SetErrnoFromLastError();
    return -1;
  }
  return DescriptorOf(own);
}

int64_t ReadSome(int fd, char* into, size_t count) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD got = 0;
  if (!::ReadFile(handle, into, static_cast<DWORD>(count < kMostAtOnce ? count : kMostAtOnce),
                  &got, nullptr)) {
    const DWORD error = ::GetLastError();
    if (IsEnd(error)) return 0;
    errno = win32::ErrnoOf(error);
    return -1;
  }
  return got;
}

namespace {

// The positioned reads of each descriptor go through handles of their own, opened again on the
// same file: on the descriptor's own handle a read at an offset would also move the position
// that ReadSome reads on from (a reading that gives up its pieces reads on in order from where
// its head ended), and the reads of one handle opened for ordinary reading are made one at a
// time, where those of several handles, each a file object of its own, run side by side on
// several threads. So a read takes a spare handle of its descriptor, or opens one, and gives
// it back after: a descriptor gets as many as it has reads at once, closed with it.
//
// Ordinary handles, not one overlapped handle for all threads: an overlapped read needs an
// event to wait on, and one a read costs two calls to the system (under wine two server
// requests, about 80 us, as long as the read of 64 KiB itself); one a thread, in a
// thread_local, is what mingw's runtime cannot give a DLL, whose thread_local destructors run
// at the thread's exit on storage the runtime may have freed already (a crash at the end of
// one run in about seventy under wine).
std::mutex positioned_mutex;
std::vector<std::pair<int, HANDLE>> spare_positioned_handles;

HANDLE TakePositionedHandle(int fd, HANDLE plain) {
  {
    const std::lock_guard<std::mutex> lock(positioned_mutex);
    for (auto entry = spare_positioned_handles.begin(); entry != spare_positioned_handles.end();
         ++entry) {
      if (entry->first == fd) {
        HANDLE handle = entry->second;
        spare_positioned_handles.erase(entry);
        return handle;
      }
    }
  }
  return ::ReOpenFile(plain, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      0);
}

void GiveBackPositionedHandle(int fd, HANDLE handle) {
  const std::lock_guard<std::mutex> lock(positioned_mutex);
  spare_positioned_handles.emplace_back(fd, handle);
}

void ClosePositionedHandles(int fd) noexcept {
  const std::lock_guard<std::mutex> lock(positioned_mutex);
  for (auto entry = spare_positioned_handles.begin(); entry != spare_positioned_handles.end();) {
    if (entry->first == fd) {
      ::CloseHandle(entry->second);
      entry = spare_positioned_handles.erase(entry);
    } else {
      ++entry;
    }
  }
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// A read at `offset` of a handle that no other read uses meanwhile: the number read, 0 at the
// end, or -1 with errno set. It moves the handle's position.
int64_t ReadHandleAt(HANDLE handle, int64_t offset, char* into, DWORD count) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (::ReadFile(handle, into, count, &got, &at)) return got;
  const DWORD error = ::GetLastError();
  if (IsEnd(error)) return 0;
  errno = win32::ErrnoOf(error);
  return -1;
}

// Where a handle cannot be opened again, the read goes to the descriptor's own handle, one at a
// time, and puts its position back.
int64_t ReadKeepingPosition(HANDLE handle, int64_t offset, char* into, DWORD count) {
  static std::mutex one_at_a_time;
  const std::lock_guard<std::mutex> lock(one_at_a_time);
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    win32::SetErrnoFromLastError();
    return -1;
  }
  const int64_t got = ReadHandleAt(handle, offset, into, count);
  ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return got;
}

}  // namespace

void CloseFile(int fd) noexcept {
  ClosePositionedHandles(fd);
  ::_close(fd);
}

int64_t ReadAt(int fd, int64_t offset, char* into, size_t count) {
  HANDLE plain = HandleOf(fd);
  if (plain == INVALID_HANDLE_VALUE || offset < 0) {
    errno = offset < 0 ? EINVAL : EBADF;
    return -1;
  }
  const auto wanted = static_cast<DWORD>(count < kMostAtOnce ? count : kMostAtOnce);
  HANDLE own = TakePositionedHandle(fd, plain);
  if (own == INVALID_HANDLE_VALUE) return ReadKeepingPosition(plain, offset, into, wanted);
  const int64_t got = ReadHandleAt(own, offset, into, wanted);
  GiveBackPositionedHandle(fd, own);
  return got;
}

bool IsRegularFileAtStart(int fd, int64_t& size) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE || KindOfHandle(handle) != FileKind::kRegular) return false;
  LARGE_INTEGER position{}, length{};
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) ||
      position.QuadPart != 0 || !::GetFileSizeEx(handle, &length)) {
    return false;
  }
  size = length.QuadPart;
  return true;
}

bool KindOf(const std::string& path, FileKind& kind) {
  const std::wstring wide = win32::SystemPath(path);
  if (wide.empty()) {
    errno = ENOENT;
    return false;
  }
  // Opened to be asked about, not read: any file, folder or pipe, whoever else has it open.
  HANDLE handle = ::CreateFileW(wide.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    win32::SetErrnoFromLastError();
    return false;
  }
  kind = KindOfHandle(handle);
  ::CloseHandle(handle);
  return true;
}

bool KindOfStandardInput(FileKind& kind) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  kind = KindOfHandle(input);
  return true;
}

bool LastFailureIsNotFound() { return errno == ENOENT; }

std::string LastFailure() { return std::strerror(errno); }

}  // namespace platform
