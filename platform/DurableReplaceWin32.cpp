#include "DurableReplace.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "FileIdentity.h"
#include "Win32Text.h"

// Windows has no nameless files: the temporary file is named from the start, beside the output,
// and a run that fails removes it. The bytes are written in binary, so that the netlist's CR LF
// line ends reach the file as they are.
//
// The finished file is put in place by MoveFileExW, not ReplaceFileW. ReplaceFileW carries the
// older file's attributes, security and streams over to the new one, but what it would keep
// matters little here: the read-only attribute is refused before the run, and the new file is
// made by this user in the output's own folder, with the security any new file there gets.
// Against it: it fails where there is no older file, so that a first run would need the other
// call anyway; and on an output that another program holds open it can stop half-way, the
// older file renamed away and the new one not in its place (ERROR_UNABLE_TO_MOVE_REPLACEMENT),
// where MoveFileExW replaces the name in one step or fails with the older file as it was. An
// output another program holds without sharing is refused in Create, before anything is
// written; one that is taken between Create and Finish fails there, and the temporary file is
// removed.

namespace platform {
namespace {

std::string Why(int failure) { return std::strerror(failure); }

// The length in bytes of the folder part of `path`, its separator included: 0 where the name
// stands alone, 2 for the current folder of a drive ("C:board.net").
size_t FolderLength(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return separator + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// A descriptor of the C runtime for `handle`, which it then owns, in binary; -1, the handle
// closed, where the C runtime has none left.
int WritingDescriptorOf(HANDLE handle) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

// Opened to be asked about, not written: any file, folder or device, whoever else has it open.
HANDLE OpenToQuery(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

DurableReplace::~DurableReplace() { Abandon(); }

// Every temporary file has a name on Windows, so the tests' two ways are one here.
void DurableReplace::AllowNamelessForTesting(bool) {}

bool DurableReplace::CreateForStandardOutput(std::string& error) {
  Abandon();
  refused_ = false;
  in_place_ = true;
  target_ = "-";
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE own = nullptr;
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    // A program started with no console and no redirection has no standard output at all.
    error = Why(EBADF);
    return false;
  }
  if (!::DuplicateHandle(::GetCurrentProcess(), output, ::GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    error = Why(win32::ErrnoOf(::GetLastError()));
    return false;
  }
  fd_ = WritingDescriptorOf(own);
  if (fd_ < 0) {
    error = Why(EMFILE);
    return false;
  }
  return true;
}

bool DurableReplace::Create(const std::string& output, std::string& error) {
  Abandon();
  in_place_ = false;
  refused_ = false;
  target_ = output;

  const std::wstring wide = win32::SystemPath(output);
  if (wide.empty()) {
    error = Why(ENOENT);  // no name, or one that is not UTF-8, which no file on Windows can have
    return false;
  }
  HANDLE existing = OpenToQuery(wide);
  if (existing != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = ::GetFileType(existing);
    const bool known = type != FILE_TYPE_DISK || ::GetFileInformationByHandle(existing, &info);
    const DWORD failure = known ? ERROR_SUCCESS : ::GetLastError();
    ::CloseHandle(existing);
    if (!known) {
      error = Why(win32::ErrnoOf(failure));
      return false;
    }
    if (type == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = Why(EISDIR);
      return false;
    }
    // A device or a pipe (NUL, CON, \\.\pipe\...) is written in place: there is no file to
    // replace.
    in_place_ = type != FILE_TYPE_DISK;
    if (!in_place_) {
      // The read-only attribute, and a file that another program holds open without sharing it
      // (an editor, a spreadsheet), are refused before anything is written, the older file as
      // it was.
      std::string why = WhyNotWritable(target_);
      if (!why.empty()) {
        refused_ = true;
        error = std::move(why);
        return false;
      }
    }
  } else {
    const DWORD failure = ::GetLastError();
    // Not there yet: the output is made new. A folder that is not there fails below, when the
    // temporary file cannot be made in it, as on POSIX.
    if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND) {
      error = Why(win32::ErrnoOf(failure));
      return false;
    }
  }

  if (in_place_) {
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = Why(win32::ErrnoOf(::GetLastError()));
      return false;
    }
    fd_ = WritingDescriptorOf(handle);
    if (fd_ < 0) {
      error = Why(EMFILE);
      return false;
    }
    return true;
  }

  const size_t folder_length = FolderLength(target_);
  folder_ = target_.substr(0, folder_length);
  std::string base = target_.substr(folder_length);
  // Keep the temporary name within the folder's name length limit, cut where a character
  // begins so that it stays UTF-8.
  if (base.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  temp_prefix_ = folder_ + "." + base + ".";
  const std::string pid = std::to_string(::GetCurrentProcessId());
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = temp_prefix_ + pid + "-" + std::to_string(attempt) + ".tmp";
    // Not shared for writing or removal while this run writes it; not inherited by programs
    // started from here.
    HANDLE handle = ::CreateFileW(win32::SystemPath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD failure = ::GetLastError();
      if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
      error = Why(win32::ErrnoOf(failure));
      return false;
    }
    fd_ = WritingDescriptorOf(handle);
    if (fd_ < 0) {
      ::DeleteFileW(win32::SystemPath(name).c_str());
      error = Why(EMFILE);
      return false;
    }
    temp_path_ = std::move(name);
    return true;
  }
  error = Why(EEXIST);
  return false;
}

int DurableReplace::Finish(int written) {
  int failure = written;
  if (fd_ < 0) return failure != 0 ? failure : EBADF;
  // The data go to the disk before the name points at them, so that a power cut leaves the
  // older file or the whole new one under the output's name, never a part.
  if (failure == 0 && !in_place_ &&
      !::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)))) {
    failure = win32::ErrnoOf(::GetLastError());
  }
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && !in_place_) {
    // MOVEFILE_WRITE_THROUGH returns once the new name is on the disk, which is what the sync
    // of the folder gives on POSIX.
    if (::MoveFileExW(win32::SystemPath(temp_path_).c_str(), win32::SystemPath(target_).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      temp_path_.clear();  // the name is the output's now
    } else {
      failure = win32::ErrnoOf(::GetLastError());
    }
  }
  if (failure != 0) Abandon();
  return failure;
}

void DurableReplace::Abandon() noexcept {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    ::DeleteFileW(win32::SystemPath(temp_path_).c_str());
    temp_path_.clear();
  }
}

}  // namespace platform
