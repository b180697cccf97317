#pragma once

#include <cstdint>
#include <string>

// Which file a path names, so that two names of one file are told to be one, and whether this
// user may write a file.

namespace platform {

/// A file as the system knows it, whatever the name it was reached by: an existing file by its
/// device and inode (on Windows its volume's serial number and its file index), so that links,
/// ".." and hard links compare equal; a file not made yet by its folder's identity and its
/// name, so that two names of one file still to be made do too. Unknown where neither can be
/// had, and an unknown identity is never that of another file.
class FileIdentity {
 public:
  /// The file `path` names.
  static FileIdentity Of(const std::string& path);
  /// The file standard input (0) or standard output (1) is, where it is a regular file; a
  /// pipe, a terminal or a device is unknown, the run's alone.
  static FileIdentity OfStandardStream(int stream);

  bool known() const { return known_; }
  bool operator==(const FileIdentity& other) const {
    return known_ && other.known_ && device_ == other.device_ && index_ == other.index_ &&
           name_ == other.name_;
  }

 private:
  bool known_ = false;
  uint64_t device_ = 0;
  uint64_t index_ = 0;
  std::string name_;  ///< of a file not made yet; empty for an existing one
};

/// Whether `path` names the very file standard input is, whatever its kind: the file by any of
/// its names, or the pipe or terminal itself where a name reaches it (/dev/stdin). False where
/// either is not there.
bool NamesStandardInput(const std::string& path);

/// Why this user may not write the existing file `path`, in the system's words ("Permission
/// denied"); empty where it may, or where there is no such file. Asked for the effective user,
/// as opening the file would be.
std::string WhyNotWritable(const std::string& path);

}  // namespace platform
