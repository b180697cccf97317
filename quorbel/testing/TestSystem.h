#pragma once

// What the library's and the frame's tests need of the system (files, folders, pipes, standard
// input, the environment, how a process ended), the same on every system, so that a
// test reads the same there.

#include <cstdint>
#include <string>
#include <string_view>

namespace test_system {

/// A fresh empty folder of the test's own under the system's temporary folder, removed with
/// what it holds when the object goes. Its path is absolute, with every link resolved and '/'
/// between names (Windows takes it so too), so that a test can join names with '/'.
class TestFolder {
 public:
  explicit TestFolder(std::string_view stem = "quorbel-test");
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& path() const { return path_; }
  /// path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// The whole content of the file `path`; empty where it cannot be read.
std::string ReadFile(const std::string& path);
/// Writes `content` to `path` in binary, replacing it.
void WriteFile(const std::string& path, std::string_view content);

/// Makes a pipe in binary, not inherited by programs started from here: false where none
/// could be had. ends[0] is read, ends[1] written, each a descriptor as the library's own.
bool MakePipe(int ends[2]);
/// The name by which the open descriptor `fd` is opened again, as /dev/fd/N; empty where the
/// system has no such names (Windows).
std::string NameOfDescriptor(int fd);
/// Writes up to `count` bytes to the descriptor `fd`: the number written, or -1.
int64_t WriteSome(int fd, const char* data, size_t count);
/// Closes a descriptor of MakePipe or OpenToWrite.
void CloseDescriptor(int fd);
/// Opens `path` to write, made where it is not there yet and emptied where it is, in binary,
/// not inherited: its descriptor, or -1.
int OpenToWrite(const std::string& path);

/// While it lives, standard input is `fd` (closed for -1), at the position `fd` has, for the
/// library's standard input and for the system's alike; it is as it was once the object goes.
class StandardInputAs {
 public:
  explicit StandardInputAs(int fd);
  ~StandardInputAs();
  StandardInputAs(const StandardInputAs&) = delete;
  StandardInputAs& operator=(const StandardInputAs&) = delete;

 private:
  int saved_ = -1;
  /// The system's own standard input where it keeps one apart from descriptor 0 (Windows);
  /// unused where it does not.
  [[maybe_unused]] intptr_t saved_handle_ = 0;
};

/// Whether this is a Windows build, for a case that meets a fault known there.
bool SystemIsWindows();

/// Whether the status `status` of a death test's process is that of abort(): SIGABRT on POSIX,
/// the exit code 3 on Windows.
bool EndedByAbort(int status);

/// Sets the environment variable `name` to `value`, for this process and what it starts.
void SetVariable(const std::string& name, const std::string& value);
/// Removes the environment variable `name`.
void UnsetVariable(const std::string& name);

}  // namespace test_system
