#pragma once

#include <string>

// The output of a run, put in place whole: written to a temporary file beside the file it
// replaces, which Finish puts on the disk and renames over it. Until then an older file of the
// output's name stays as it was, whatever happens to the run, and after it a power cut leaves
// the whole new file.

namespace platform {

/// One output being written. Where the file system allows, the temporary file has no name
/// until Finish, so that a crashed run leaves nothing behind and a folder that turned
/// read-only keeps no stray file. A device or a pipe is written in place, as standard output
/// is.
class DurableReplace {
 public:
  DurableReplace() = default;
  /// Abandon()s an output never finished.
  ~DurableReplace();
  DurableReplace(const DurableReplace&) = delete;
  DurableReplace& operator=(const DurableReplace&) = delete;

  /// Readies the file `output` for writing: a temporary file beside the file it names, or the
  /// device or pipe it names itself. False with the reason in `error`, the system's or why the
  /// output may not be replaced (refused() then tells so).
  bool Create(const std::string& output, std::string& error);
  /// Readies standard output, whatever it is, to be written where it stands, as any tool's
  /// output is: it is not this run's to replace, sync or give a mode.
  bool CreateForStandardOutput(std::string& error);

  /// Whether the last Create failed because the output itself may not be replaced, by this
  /// user or through a link another user planted, rather than for want of a temporary file.
  bool refused() const { return refused_; }
  bool is_open() const { return fd_ >= 0; }
  /// Whether the bytes go straight to the output: a device, a pipe or standard output.
  bool in_place() const { return in_place_; }
  /// Where the bytes go, for the writes: a file descriptor.
  int descriptor() const { return fd_; }
  /// The temporary file's name; empty while it has none, and when writing in place.
  const std::string& temp_path() const { return temp_path_; }

  /// Gives the file the older output's mode (or that of a new file), puts it on the disk,
  /// renames it over the output and puts the folder's new entry on the disk; `written` is 0,
  /// or the errno of a failed write, after which only the closing is done. 0, or the errno of
  /// the first failure, after which the temporary file is gone and the older output untouched
  /// unless only the folder's entry failed to reach the disk.
  int Finish(int written);
  /// Removes the temporary file without touching the output.
  void Abandon() noexcept;

  /// Tests only: whether Create may make the temporary file nameless. Turned off, every
  /// output takes the way of file systems that cannot, so that tests run both ways.
  static void AllowNamelessForTesting(bool allowed);

 private:
  /// Gives the nameless temporary file a name beside the output: 0 or the errno.
  int NameTemporary();
  /// Puts the folder's entry for the renamed output on the disk: 0 or the errno.
  int SyncFolder();

  int fd_ = -1;
  std::string temp_path_;    ///< empty while the file has no name, and when writing in place
  std::string folder_;       ///< of the temporary file and the output
  std::string temp_prefix_;  ///< the folder and start of the temporary name
  std::string target_;       ///< the name the file is renamed to
  unsigned mode_ = 0;        ///< the mode the finished file gets
  bool nameless_ = false;    ///< made without a name
  bool in_place_ = false;
  bool refused_ = false;
};

}  // namespace platform
