#pragma once

#include <memory>
#include <string>

#include "RunProgram.h"

namespace testing_support {

/// Stand-ins of a test's own for the machine's /dev/full, /dev/null, /dev/zero and
/// /dev/stdout, in a fresh folder: a fault that took one of them for a regular file and put a
/// file in its place replaces the test's node or link, never the one every other program on
/// the machine uses. The devices are nodes with the numbers of the real ones, made with mknod,
/// which needs the superuser (CAP_MKNOD) and a file system that honours devices; each is tried
/// before it is handed out. The folder and everything in it go when the object goes.
class OwnDevices {
 public:
  OwnDevices();
  ~OwnDevices();
  OwnDevices(const OwnDevices&) = delete;
  OwnDevices& operator=(const OwnDevices&) = delete;

  /// Why no device nodes could be had here, for a test to skip with; empty when they can.
  const std::string& lack() const { return lack_; }
  /// A device every write to fails with "No space left on device" (a full disk).
  std::string Full() const { return folder_->File("full"); }
  /// A device that takes every write and reads as empty.
  std::string Null() const { return folder_->File("null"); }
  /// A device that reads as zero bytes without end.
  std::string Zero() const { return folder_->File("zero"); }
  /// A symbolic link to /proc/self/fd/1: the standard output of whichever process opens it,
  /// as /dev/stdout is. It needs no privilege, so it is there whatever lack() says.
  std::string StandardOutput() const { return folder_->File("stdout"); }
  /// The stand-ins that are no longer what they were made as, each as "NAME: what it is now";
  /// empty while all are, so that a run that replaced one fails the test as well.
  std::string Replaced() const;

 private:
  std::unique_ptr<TempDir> folder_;
  std::string mounted_;  ///< the folder of a file system of this object's own, if any
  std::string lack_;
};

/// A file system of a test's own mounted on the empty folder `folder`, with room for one page:
/// a file of a few bytes fills it, so that a file written there next meets a full disk, where a
/// full device (OwnDevices::Full) is written in place. It lives in a mount namespace of this
/// process's own, seen only by it and the programs it starts, and goes with the object.
/// Mounting needs the superuser (CAP_SYS_ADMIN) and a process without other threads.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& folder);
  ~FullFileSystem();
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  /// Why no such file system could be had here, for a test to skip with; empty when it can.
  const std::string& lack() const { return lack_; }

 private:
  std::string folder_;
  std::string lack_;
};

}  // namespace testing_support
