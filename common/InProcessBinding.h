#pragma once

#include "Session.h"

/// Sends every operation of LibraryBinding.h to `session` from now on. Null, and before the
/// first call: to the binding's own session, made at its first use as the library makes its
/// one session, with the session log on standard error.
void UseInProcessSession(quorbel::Session* session);
