// Whether a window can be shown, asked before the toolkit is loaded: the toolkit ends the
// process when the display it was told of does not answer, and the terminal form can still ask.
#include "DisplayReachable.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "DisplayProbe.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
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
      answers = platform::XDisplayAnswers(reason);
    } else if (platform.rfind("wayland", 0) == 0) {
      answers = platform::WaylandDisplayAnswers(reason);
    }
    if (answers) return true;
    if (!why.empty()) why += "; ";
    why += reason;
  }
  return platforms.empty();
}
