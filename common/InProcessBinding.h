#pragma once

#include "Session.h"

namespace fuzzing {

/// Sends every operation of the quorbel namespace to `session` (null: none is open).
void UseSession(quorbel::Session* session);

}  // namespace fuzzing
