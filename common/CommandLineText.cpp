// The library splits the command-line text back into its arguments; the session fuzz target
// checks that the split undoes this quoting, so this unit needs nothing of the library.
#include "CommandLineText.h"

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> command_line_arguments;

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t\"\\") != std::string::npos;
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
  command_line_arguments.clear();
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) command_line_arguments.emplace_back(argv[i]);
  }
}

void SetCommandLine(std::vector<std::string> arguments) {
  command_line_arguments = std::move(arguments);
}

std::string CommandLineText() { return CommandLineText(command_line_arguments); }

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i > 0) text += ' ';
    if (!NeedsQuotes(argument)) {
      text += argument;
      continue;
    }
    text += '"';
    for (const char c : argument) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}
