// Which displays the program takes for answering before it loads the window, with a Wayland
// compositor played by a listening socket and X displays that cannot be there.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DisplayReachable.h"
#include "RunProgram.h"

namespace {

// Sets the variables a case names and clears the others, and puts them back afterwards.
class Environment {
 public:
  // Covers the five variables that DisplayReachable reads, so a display of the machine running the
  // tests cannot decide a case.
  explicit Environment(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"}) {
      const char* old = getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer getenv returned. An
      // empty optional records that the variable was unset, which differs from set but empty.
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // Holds one entry for each variable cleared, including those that were unset, so the destructor
  // knows which to set and which to remove.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DisplayReachable, TriesTheXAndWaylandDisplaysTheToolkitWouldTry) {
  const int free_x = testing_support::UnusedXDisplay();
  if (free_x < 0) GTEST_SKIP() << "every X display number tried is in use";
  // A free number 57, for example, gives ":57", a well-formed name with no server behind it.
  const std::string stale_x = ":" + std::to_string(free_x);
  testing_support::TempDir runtime;
  // A compositor for the connection only: the socket listens, nobody speaks the protocol.
  const std::string live = "wayland-live";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = runtime.File(live);
  // The strict comparison leaves room for the terminating null copied below. DisplayReachable also
  // passes a longer path untried, so the cases that use it would prove nothing.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Nobody accepts, so each connection the cases make stays in the queue. Three cases reach this
  // socket and fit the backlog of 4; with a full queue, connect would block, so raise the number
  // when adding more.
  ASSERT_EQ(listen(listener, 4), 0);

  const std::string x_fails = "cannot connect to X display '" + stale_x + "'";
  const std::string wayland_fails =
      "cannot connect to Wayland display 'wayland-gone': No such file or directory";
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> environment;
    bool reachable;
    std::string why_not;
  };
  // Without QT_QPA_PLATFORM, Wayland is tried before X, hence the order of the joined reasons.
  // With it, the list decides: "wayland:option=1;xcb" is cut at the semicolon and the colon into
  // "wayland" and "xcb".
  const Case cases[] = {
      {"a stale X display", {{"DISPLAY", stale_x}}, false, x_fails},
      {"a DISPLAY that names no display", {{"DISPLAY", "bogus"}}, false,
       "cannot connect to X display 'bogus'"},
      {"a compositor that listens",
       {{"WAYLAND_DISPLAY", live}, {"XDG_RUNTIME_DIR", runtime.path()}}, true, ""},
      {"a compositor named by its path", {{"WAYLAND_DISPLAY", socket_path}}, true, ""},
      {"a compositor that is gone",
       {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", runtime.path()}}, false,
       wayland_fails},
      {"no folder to find the compositor in", {{"WAYLAND_DISPLAY", live}}, false,
       "cannot connect to Wayland display 'wayland-live': XDG_RUNTIME_DIR is not set"},
      {"both gone: both named",
       {{"DISPLAY", stale_x}, {"WAYLAND_DISPLAY", "wayland-gone"},
        {"XDG_RUNTIME_DIR", runtime.path()}},
       false, wayland_fails + "; " + x_fails},
      {"one display that answers is enough",
       {{"DISPLAY", stale_x}, {"WAYLAND_DISPLAY", live}, {"XDG_RUNTIME_DIR", runtime.path()}},
       true, ""},
      {"a socket handed over is not touched", {{"WAYLAND_SOCKET", "7"}, {"WAYLAND_DISPLAY", "x"}},
       true, ""},
      {"the platform the user names is the one tried",
       {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", live}, {"XDG_RUNTIME_DIR", runtime.path()},
        {"DISPLAY", stale_x}},
       false, x_fails},
      {"a platform without a display passes untried",
       {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", stale_x}}, true, ""},
      {"a list of platforms with their options",
       {{"QT_QPA_PLATFORM", "wayland:option=1;xcb"}, {"WAYLAND_DISPLAY", "wayland-gone"},
        {"XDG_RUNTIME_DIR", runtime.path()}, {"DISPLAY", stale_x}},
       false, wayland_fails + "; " + x_fails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Needs a name to live until the end of the iteration; its destructor then restores the
    // variables before the next case saves them.
    const Environment environment(c.environment);
    // Starts non-empty so that a failing case also shows the old text is cleared, not appended to.
    std::string why = "left over";
    EXPECT_EQ(DisplayReachable(why), c.reachable);
    // The text counts only on failure: a display that failed before another answered may leave its
    // reason there.
    if (!c.reachable) {
      EXPECT_EQ(why, c.why_not);
    }
  }
  // Stays open until here because a connection to a closed listener is refused.
  close(listener);
}

}  // namespace
