/*
 * Compares files by the device and inode numbers the kernel reports, with stat for paths, so
 * symbolic links are followed, and fstat for open streams. A name with no file yet borrows its
 * folder's numbers and adds its own last part. Nothing is kept between calls, so an answer holds
 * only for the moment it was asked.
 */
#include "FileIdentity.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace platform {

FileIdentity FileIdentity::Of(const std::string& path) {
  FileIdentity identity;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    identity.known_ = true;
    identity.device_ = static_cast<uint64_t>(info.st_dev);
    identity.index_ = static_cast<uint64_t>(info.st_ino);
  } else if (errno == ENOENT) {
    // For "sub/new.wir" this gives the identity of "sub" plus "new.wir"; a bare "new.wir" is
    // looked up in ".". A path ending in a slash has no last part and stays unknown.
    const std::filesystem::path name(path);
    const std::string base = name.filename().string();
    const std::string folder = name.has_parent_path() ? name.parent_path().string() : ".";
    if (!base.empty() && ::stat(folder.c_str(), &info) == 0) {
      identity.known_ = true;
      identity.device_ = static_cast<uint64_t>(info.st_dev);
      identity.index_ = static_cast<uint64_t>(info.st_ino);
      identity.name_ = base;
    }
  }
  return identity;
}

FileIdentity FileIdentity::OfStandardStream(int stream) {
  FileIdentity identity;
  struct stat info {};
  if (::fstat(stream, &info) == 0 && S_ISREG(info.st_mode)) {
    identity.known_ = true;
    identity.device_ = static_cast<uint64_t>(info.st_dev);
    identity.index_ = static_cast<uint64_t>(info.st_ino);
  }
  return identity;
}

bool NamesStandardInput(const std::string& path) {
  struct stat input {};
  struct stat named {};
  // The kind is not checked, so a pipe matches by its own numbers; a closed standard input fails
  // fstat and gives false.
  return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(path.c_str(), &named) == 0 &&
         input.st_dev == named.st_dev && input.st_ino == named.st_ino;
}

std::string WhyNotWritable(const std::string& path) {
  // AT_EACCESS: the effective user's rights, which an open would be granted, not the real one's.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT) return {};
  return ::strerror(errno);
}

}  // namespace platform
