#include "DisplayProbe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// The X library is loaded when first asked for and kept, so that the program needs none to
// start. It is what X servers speak through on Linux and the BSDs alike; where it is not there
// (or not by this name), no display is judged here.
bool XDisplayAnswers(std::string& why) {
  static void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return true;
  using Open = void* (*)(const char* display, int* screen);
  using HasError = int (*)(void* connection);
  using Close = void (*)(void* connection);
  const auto open_connection = reinterpret_cast<Open>(::dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
  const auto close_connection = reinterpret_cast<Close>(::dlsym(xcb, "xcb_disconnect"));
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
  // Not left open for a program started later; set at once, since nothing runs beside this yet.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return true;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!answers) {
    why = "cannot connect to Wayland display '" + name + "': " + std::strerror(errno);
  }
  ::close(fd);
  return answers;
}

}  // namespace platform
