/*
 * Thin wrappers over POSIX calls, in which pipes, opened files and the saved standard input are
 * close-on-exec, so that started programs do not inherit them.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSystem.h"

namespace test_system {

bool MakePipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

std::string NameOfDescriptor(int fd) { return "/dev/fd/" + std::to_string(fd); }

int64_t WriteSome(int fd, const char* data, size_t count) { return ::write(fd, data, count); }

void CloseDescriptor(int fd) { ::close(fd); }

int OpenToWrite(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Where descriptor 0 is closed, fcntl fails and saved_ is -1, which tells the destructor to close
// 0 again. dup2 clears close-on-exec on its copy, so started programs do inherit the new standard
// input.
StandardInputAs::StandardInputAs(int fd) : saved_(::fcntl(0, F_DUPFD_CLOEXEC, 0)) {
  if (fd >= 0) {
    ::dup2(fd, 0);
  } else {
    ::close(0);
  }
}

StandardInputAs::~StandardInputAs() {
  if (saved_ >= 0) {
    ::dup2(saved_, 0);
    ::close(saved_);
  } else {
    ::close(0);
  }
}

bool SystemIsWindows() { return false; }

// Takes the raw wait status: a process that calls exit(134) itself gives false.
bool EndedByAbort(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }

void SetVariable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetVariable(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace test_system
