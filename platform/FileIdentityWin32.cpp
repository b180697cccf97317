#include "FileIdentity.h"

#include <windows.h>

#include <filesystem>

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
  const std::wstring wide = win32::Wide(path);
  HANDLE file = OpenToQuery(wide);
  if (file != INVALID_HANDLE_VALUE) {
    identity.known_ = IdentityOf(file, identity.device_, identity.index_);
    ::CloseHandle(file);
    return identity;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return identity;
  const std::filesystem::path name(wide);
  std::wstring base = name.filename().wstring();
  const std::wstring folder = name.has_parent_path() ? name.parent_path().wstring() : L".";
  if (base.empty()) return identity;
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
  HANDLE file = OpenToQuery(win32::Wide(path));
  const bool known = IdentityOf(file, named_volume, named_index);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return known && input_volume == named_volume && input_index == named_index;
}

std::string WhyNotWritable(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return win32::Describe(ERROR_ACCESS_DENIED);
  // Another program that holds the file open without sharing it (an editor, a spreadsheet)
  // keeps it from being replaced.
  HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? std::string() : win32::Describe(error);
  }
  ::CloseHandle(file);
  return {};
}

}  // namespace platform
