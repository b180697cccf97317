/*
 * Starts programs with posix_spawn, collects their output and exit status, and makes temporary
 * folders. Spawn serves the run-and-wait functions: it lists the stream set-up as file actions,
 * starts the child, drains the pipe if there is one, waits, and then reads the output files.
 * StartedProgram splits that work between its constructor and Finish, holding the folder and the
 * process id in the object meanwhile. A positive pid_ marks a child still to be waited for, which
 * the destructor kills before it removes the folder.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

// The child's streams go through files rather than pipes, so a program that writes much to
// both never blocks on a reader that waits for the other.
std::string TempFile(const std::string& dir, const char* name) { return dir + "/" + name; }

// `texts` as the NUL-ended list of C texts that exec takes, after `first` where given; the
// texts must outlive the list.
std::vector<char*> NullEnded(const std::vector<std::string>& texts,
                             const std::string* first = nullptr) {
  std::vector<char*> list;
  // The first entry becomes argv[0], the program's own name; an environment list is built without
  // one.
  if (first != nullptr) list.push_back(const_cast<char*>(first->c_str()));
  for (const std::string& text : texts) list.push_back(const_cast<char*>(text.c_str()));
  list.push_back(nullptr);
  return list;
}

// Runs the program with `input` on standard input, or with standard input closed when it is
// null; with `one_pipe`, standard output and standard error go to one pipe, read into `out`.
RunResult Spawn(const std::string& program, const std::vector<std::string>& args,
                const std::string* input, const std::string& cwd,
                const std::vector<std::string>& env, bool one_pipe = false) {
  // The folder goes when this function returns or throws, so the output has to be copied into the
  // result before then.
  TempDir io;
  const std::string in_path = TempFile(io.path(), "stdin");
  const std::string out_path = TempFile(io.path(), "stdout");
  const std::string err_path = TempFile(io.path(), "stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input != nullptr) {
    WriteFile(in_path, *input);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_addclose(&actions, 0);
  }
  int pipe_ends[2] = {-1, -1};
  if (one_pipe) {
    // Both ends close by themselves when the child executes the program, but the copies that dup2
    // puts on 1 and 2 do not inherit that flag, so they are the child's only hold on the pipe.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // File actions run in the order added: the stream files are opened before the change of folder,
  // so their paths still count from the test's own folder. A relative `program` is looked up from
  // `cwd`.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<char*> argv = NullEnded(args, &program);
  std::vector<char*> envp = NullEnded(env);

  pid_t pid = 0;
  // The error number comes back as the return value rather than in errno. PATH is not searched:
  // `program` is used as a path.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                  envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (one_pipe) {
    // While this process held a writing end, the read below would never see the end of the pipe.
    close(pipe_ends[1]);
    // Read as it comes, so that the program never waits on a full pipe.
    char block[65536];
    ssize_t got = 0;
    // A read of 0 means that the last writer has closed. An interrupted read is tried again, and
    // any other error ends the loop. After a failed start nothing is read, but both ends are still
    // closed before the throw.
    while (spawned == 0 && (got = read(pipe_ends[0], block, sizeof block)) != 0) {
      if (got > 0) result.out.append(block, static_cast<size_t>(got));
      if (got < 0 && errno != EINTR) break;
    }
    close(pipe_ends[0]);
  }
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 137, as a shell reports it.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!one_pipe) {
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
  }
  return result;
}

}  // namespace

bool RunsAsSuperuser() { return geteuid() == 0; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& cwd,
                     const std::vector<std::string>& env) {
  return Spawn(program, args, &input, cwd, env);
}

RunResult RunProgramWithoutInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, const std::vector<std::string>& env) {
  return Spawn(program, args, nullptr, cwd, env);
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An empty entry stands for the current folder, so "/usr/bin::/bin" tries /usr/bin, then ".",
  // then /bin. The first match wins.
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

RunResult RunProgramOnOnePipe(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& cwd,
                              const std::vector<std::string>& env) {
  return Spawn(program, args, &input, cwd, env, true);
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input, const std::string& cwd,
                               const std::vector<std::string>& env) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/netlisters-run-XXXXXX";
  // mkdtemp writes the chosen letters over the X's in place, so `pattern` holds the real folder
  // name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  io_ = pattern;
  const std::string in_path = TempFile(io_, "stdin");
  WriteFile(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, TempFile(io_, "stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, TempFile(io_, "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> argv = NullEnded(args, &program);
  std::vector<char*> envp = NullEnded(env);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // A constructor that throws gets no destructor call, so the folder is removed here.
    std::filesystem::remove_all(io_);
    throw std::runtime_error("cannot start " + program);
  }
  pid_ = pid;
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Waiting after the kill collects the child, leaving no zombie, and makes sure it has ended
    // before its folder is removed.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(io_, ignored);
}

RunResult StartedProgram::Finish(int guard_seconds) {
  RunResult result;
  // Nothing is left to wait for after an earlier Finish: a second call gives an exit status of -1
  // and empty texts.
  if (pid_ <= 0) return result;
  int status = 0;
  // Polled in short steps, so the guard ends a program that no longer ends by itself.
  for (int step = 0;; ++step) {
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) return result;
    // A step sleeps 20 ms, so 50 make about a second and the default guard of 60 falls at step
    // 3000. The equality sends the signal once; the loop then goes on until waitpid has collected
    // the child.
    if (step == guard_seconds * 50) kill(pid_, SIGKILL);
    usleep(20000);
  }
  // Cleared once the child is collected, since the system may give its number to another process,
  // which the destructor would then kill.
  pid_ = -1;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(TempFile(io_, "stdout"));
  result.err = ReadFile(TempFile(io_, "stderr"));
  return result;
}

int UnusedXDisplay() {
  for (int number = 97; number < 140; ++number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    // An existing socket file rules the number out, whether or not a server still listens on it.
    if (access(path.c_str(), F_OK) == 0) continue;
    // X clients on Linux try the abstract socket of the same name first.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero byte left at sun_path[0] marks an abstract name. Such a name is not NUL-ended but
    // measured by the length given to connect: for X97 that is 2 bytes of family, the zero byte
    // and 18 characters, 21 in all.
    std::memcpy(address.sun_path + 1, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const bool taken =
        connect(fd, reinterpret_cast<const sockaddr*>(&address),
                static_cast<socklen_t>(sizeof(sa_family_t) + 1 + path.size())) == 0;
    close(fd);
    if (!taken) return number;
  }
  return -1;
}

TempDir::TempDir(const std::string& base) {
  const char* system = std::getenv("TMPDIR");
  // The given base comes first, then TMPDIR, then /tmp; a TMPDIR that is set but empty counts as
  // unset.
  std::string pattern = (!base.empty()         ? base
                         : system && *system ? std::string(system)
                                             : std::string("/tmp")) +
                        "/netlisters-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make folders read-only to provoke failures; give the owner its rights back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a folder only on the increment that follows, so the rights are back
    // before its entries are read.
    if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
  }
  // The walk yields only what lies below path_, so the folder itself needs its own chmod.
  chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
