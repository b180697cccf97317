#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {

/// The arguments of one session as `[--log FILE] [--project FILE] DESIGN` gives them.
struct CommandLine {
  std::string design;
  std::optional<std::string> log_file;      ///< --log: the session log is also appended here
  std::optional<std::string> project_file;  ///< --project: the list InsertFileInPM adds to
  /// Why the command line is malformed; empty when it is sound. The fields above then hold
  /// what was read before the fault, so a project list named early still takes the output.
  std::string error;

  bool ok() const { return error.empty(); }
};

/// Splits the one command-line text into its arguments. Whitespace separates; double quotes
/// group, and inside them \" and \\ stand for " and \. A backslash outside quotes is an
/// ordinary character. On an unterminated quote `error` says so and `arguments` holds the
/// arguments before the faulty one.
std::vector<std::string> SplitCommandLine(std::string_view text, std::string& error);

/// Splits and reads the command-line text.
CommandLine ParseCommandLine(std::string_view text);

}  // namespace quorbel
