// The Wayland probe against sockets of the test's own: one nobody listens on any more, and
// one whose name is too long for a socket address, which the probe leaves to the toolkit.
#include "DisplayProbe.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::TemporaryFolder;

// Sets one variable, or clears it, for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Binds a socket at `path` and closes it again: the file stays, nobody answers on it.
bool LeaveDeadSocket(const std::string& path) {
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

TEST(DisplayProbe, WaylandSocketsThatCannotAnswerOrCannotBeTried) {
  TemporaryFolder runtime;
  ASSERT_FALSE(runtime.path().empty());
  ASSERT_TRUE(LeaveDeadSocket(runtime.path() + "/wayland-dead"));
  const ScopedVariable handed_over("WAYLAND_SOCKET", nullptr);
  const ScopedVariable folder("XDG_RUNTIME_DIR", runtime.path().c_str());
  struct Case {
    const char* why;
    std::string display;
    bool answers;
    std::string why_not;
  };
  const Case cases[] = {
      {"a socket left behind by a compositor that is gone", "wayland-dead", false,
       "cannot connect to Wayland display 'wayland-dead': Connection refused"},
      {"a name too long for a socket address is the toolkit's to judge",
       std::string(200, 'w'), true, "left over"},
      {"a name too long by its path as well", "/" + std::string(300, 'w'), true, "left over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ScopedVariable display("WAYLAND_DISPLAY", c.display.c_str());
    std::string why = "left over";
    EXPECT_EQ(platform::WaylandDisplayAnswers(why), c.answers);
    EXPECT_EQ(why, c.why_not);
  }
}

}  // namespace
