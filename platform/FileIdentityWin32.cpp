#include "FileIdentity.h"

#include <windows.h>

#include "Win32Text.h"

namespace platform {
namespace {

// The volume and file index of what `file` is; false where the system does not tell them.
bool IdentityOf(HANDLE file, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &info)) return false;
  volume = info.dwVolumeSerialNumber;
  index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

// Opened to be asked about, not read: any file or folder, whoever else has it open.
HANDLE OpenToQuery(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

FileIdentity FileIdentity::Of(const std::string& path) {
  FileIdentity identity;
  const std::wstring wide = win32::SystemPath(path);
  HANDLE file = OpenToQuery(wide);
  if (file != INVALID_HANDLE_VALUE) {
    identity.known_ = IdentityOf(file, identity.device_, identity.index_);
    ::CloseHandle(file);
    return identity;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return identity;
  // The name is absolute and led by \\?\ now: its folder is all before the last separator,
  // and a drive's root keeps its own, since "\\?\C:" is the volume and not its root folder.
  const size_t separator = wide.find_last_of(L'\\');
  if (separator == std::wstring::npos || separator + 1 == wide.size()) return identity;
  std::wstring base = wide.substr(separator + 1);
  std::wstring folder = wide.substr(0, separator);
  if (!folder.empty() && folder.back() == L':') folder += L'\\';
  HANDLE parent = OpenToQuery(folder);
  if (parent == INVALID_HANDLE_VALUE) return identity;
  identity.known_ = IdentityOf(parent, identity.device_, identity.index_);
  ::CloseHandle(parent);
  // Names differ only in case for the same file: one spelling stands for all.
  ::CharUpperBuffW(base.data(), static_cast<DWORD>(base.size()));
  identity.name_ = win32::Narrow(base.data(), static_cast<int>(base.size()));
  return identity;
}

FileIdentity FileIdentity::OfStandardStream(int stream) {
  FileIdentity identity;
  HANDLE file = ::GetStdHandle(stream == 0 ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  if (file != nullptr && file != INVALID_HANDLE_VALUE && ::GetFileType(file) == FILE_TYPE_DISK) {
    identity.known_ = IdentityOf(file, identity.device_, identity.index_);
  }
  return identity;
}

bool NamesStandardInput(const std::string& path) {
  uint64_t input_volume = 0, input_index = 0, named_volume = 0, named_index = 0;
  if (!IdentityOf(::GetStdHandle(STD_INPUT_HANDLE), input_volume, input_index)) return false;
  HANDLE file = OpenToQuery(win32::SystemPath(path));
  const bool known = IdentityOf(file, named_volume, named_index);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return known && input_volume == named_volume && input_index == named_index;
}

std::string WhyNotWritable(const std::string& path) {
  const std::wstring wide = win32::SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  // The system's own words for both ("Access is denied", "being used by another process") do
  // not tell a user what to change: what does follows them.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return win32::Describe(ERROR_ACCESS_DENIED) + " (the file is read-only)";
  }
  // Another program that holds the file open without sharing it (an editor, a spreadsheet)
  // keeps it from being replaced. Asked for removal too, which renaming the new file over it
  // needs: a program that lets others write the file but not remove it still holds it.
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return win32::Describe(error) +
             " (the file is open in another program, which does not let it be replaced)";
    }
    return win32::Describe(error);
  }
  ::CloseHandle(file);
  return {};
}

}  // namespace platform
