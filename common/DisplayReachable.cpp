// Whether a window can be shown, asked before the toolkit is loaded: the toolkit ends the
// process when the display it was told of does not answer, and the terminal form can still ask.
#include "DisplayReachable.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether the X display that DISPLAY names answers, asked through the library the toolkit
// connects with itself, so that every form of a display name means what it means there. True
// where that library is missing: the toolkit then says what is wrong.
bool XDisplayAnswers(std::string& why) {
  static void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return true;
  using Open = void* (*)(const char* display, int* screen);
  using HasError = int (*)(void* connection);
  using Close = void (*)(void* connection);
  const auto open_connection = reinterpret_cast<Open>(dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  const auto close_connection = reinterpret_cast<Close>(dlsym(xcb, "xcb_disconnect"));
  if (open_connection == nullptr || has_error == nullptr || close_connection == nullptr) {
    return true;
  }
  // Never null: a failed connection is an object that says so, and is freed the same way.
  void* connection = open_connection(nullptr, nullptr);
  const bool answers = has_error(connection) == 0;
  close_connection(connection);
  if (!answers) why = "cannot connect to X display '" + Environment("DISPLAY") + "'";
  return answers;
}

// Whether the Wayland compositor answers on its socket, found as the client library finds it.
// The socket is tried directly: the client library logs to standard error on some failures,
// and takes over a socket handed to it in WAYLAND_SOCKET.
bool WaylandDisplayAnswers(std::string& why) {
  if (!Environment("WAYLAND_SOCKET").empty()) return true;  // a socket already open
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string folder = Environment("XDG_RUNTIME_DIR");
    if (folder.empty()) {
      why = "cannot connect to Wayland display '" + name + "': XDG_RUNTIME_DIR is not set";
      return false;
    }
    path = folder + "/" + name;
  }
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return true;  // not ours to judge
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!answers) {
    why = "cannot connect to Wayland display '" + name + "': " + std::strerror(errno);
  }
  close(fd);
  return answers;
}

}  // namespace

bool DisplayAvailable() {
  // An empty value names no display; Qt would only fail on it.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool DisplayReachable(std::string& why) {
  // The platforms the toolkit will try: those the user named, else those the environment names
  // a display for. A platform without a display to connect to (offscreen, vnc) is taken as it
  // stands; one display that answers is enough.
  std::vector<std::string> platforms;
  const std::string named = Environment("QT_QPA_PLATFORM");
  if (!named.empty()) {
    for (std::size_t start = 0; start <= named.size();) {
      std::size_t end = named.find(';', start);
      if (end == std::string::npos) end = named.size();
      const std::string entry = named.substr(start, end - start);
      platforms.push_back(entry.substr(0, entry.find(':')));
      start = end + 1;
    }
  } else {
    if (!Environment("WAYLAND_DISPLAY").empty()) platforms.push_back("wayland");
    if (!Environment("DISPLAY").empty()) platforms.push_back("xcb");
  }
  why.clear();
  for (const std::string& platform : platforms) {
    std::string reason;
    bool answers = true;
    if (platform == "xcb") {
      answers = XDisplayAnswers(reason);
    } else if (platform.rfind("wayland", 0) == 0) {
      answers = WaylandDisplayAnswers(reason);
    }
    if (answers) return true;
    if (!why.empty()) why += "; ";
    why += reason;
  }
  return platforms.empty();
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }
