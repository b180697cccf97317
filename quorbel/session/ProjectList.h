#pragma once

#include <string>

namespace quorbel {

/// Adds the absolute path of the file `output` to the project list at `list`, one path a line,
/// unless the list holds that line already or `output` is empty or names no file. False, with
/// the sentence for the session log in `error`, when the list cannot be read or written.
bool AddToProjectList(const std::string& list, const std::string& output, std::string& error);

}  // namespace quorbel
