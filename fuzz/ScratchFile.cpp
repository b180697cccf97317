// The targets write each input's design and output to files in one folder and remove them
// before the next input. A crash ends the process past any code of ours (libFuzzer's handlers
// end it with _Exit, a kill with no handler at all), so the folder is removed by a small shell
// of its own that waits on a pipe only this process holds open: the kernel closes the pipe as
// the process ends, whatever ends it, and the shell then removes the folder.
#include "ScratchFile.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace fuzzing {

namespace {

[[noreturn]] void Abort(const char* what) {
  std::perror(what);
  std::abort();
}

// Starts the shell that removes `folder` once this process has ended. It runs in a session of
// its own, so that the terminal's interrupt, which ends the fuzzer, does not end it first, and
// ignores the signals by which a supervisor stops a whole group.
void RemoveWhenThisProcessEnds(const std::string& folder) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Abort("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0 ||
      posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO) != 0 ||
      posix_spawnattr_init(&attributes) != 0 ||
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) != 0) {
    Abort("posix_spawn setup");
  }
  const char* script = "trap '' HUP INT QUIT TERM PIPE; read -r _; exec rm -rf -- \"$1\"";
  const char* arguments[] = {"sh", "-c", script, "sh", folder.c_str(), nullptr};
  pid_t watcher = 0;
  if (posix_spawn(&watcher, "/bin/sh", &actions, &attributes, const_cast<char**>(arguments),
                  environ) != 0) {
    Abort("posix_spawn /bin/sh");
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  // ends[1] stays open until the process ends; it is closed on exec, so no program the
  // process may start holds the folder up.
}

std::string MakeFolder() {
  const char* run = std::getenv("NETLISTERS_FUZZ_SCRATCH");
  std::string base = run != nullptr && *run != '\0'   ? run
                     : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                     : "/tmp";
  std::string folder = base + "/netlisters-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) Abort(("mkdtemp " + folder).c_str());
  RemoveWhenThisProcessEnds(folder);
  return folder;
}

}  // namespace

std::string ScratchFile(const char* role) {
  static const std::string folder = MakeFolder();
  std::string path = folder + "/" + role + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) Abort("mkstemp");
  close(fd);
  unlink(path.c_str());
  return path;
}

int NullDevice() {
  static const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return fd;
}

}  // namespace fuzzing
