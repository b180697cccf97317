#pragma once

#include <string>

/// True when a window can be shown: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
bool DisplayAvailable();

/// Where a display is available: whether one the toolkit would try answers. An X display or a
/// Wayland compositor that does not is named in `why`, the others pass untried.
bool DisplayReachable(std::string& why);
