#pragma once

#include <string>

// Whether a display the window toolkit would be told of answers, asked before the toolkit is
// loaded: it ends the process when the display it connects to does not.

namespace platform {

/// Whether the X display that DISPLAY names answers, asked through the library the toolkit
/// connects with itself (libxcb, loaded at run time), so that every form of a display name
/// means what it means there. True where that library is not there: the toolkit then says what
/// is wrong. Where it does not answer, `why` names the display.
bool XDisplayAnswers(std::string& why);

/// Whether the Wayland compositor answers on its socket (WAYLAND_DISPLAY in XDG_RUNTIME_DIR),
/// found as the client library finds it. True where a socket was handed over in
/// WAYLAND_SOCKET or where the system has no such sockets; where it does not answer, `why`
/// names the display and the reason.
bool WaylandDisplayAnswers(std::string& why);

}  // namespace platform
