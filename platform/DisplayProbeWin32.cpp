#include "DisplayProbe.h"

// Windows shows windows on its own desktop: there is no X display or Wayland compositor to be
// told of, so none can fail to answer.

namespace platform {

bool XDisplayAnswers(std::string&) { return true; }

bool WaylandDisplayAnswers(std::string&) { return true; }

}  // namespace platform
