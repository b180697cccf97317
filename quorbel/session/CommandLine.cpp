#include "CommandLine.h"

namespace quorbel {

namespace {

// Exactly the characters the programs quote an argument for: any other character, a line
// break in a file name included, belongs to the argument it stands in.
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text, std::string& error) {
  std::vector<std::string> arguments;
  error.clear();
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && IsSeparator(text[i])) ++i;
    if (i == n) return arguments;
    // An argument may mix bare and quoted stretches ("a"b is one argument), as a shell does;
    // "" alone is the empty argument.
    std::string argument;
    while (i < n && !IsSeparator(text[i])) {
      if (text[i] != '"') {
        argument += text[i++];
        continue;
      }
      const size_t quote = i++;
      for (;;) {
        if (i == n) {
          error = "unterminated quote at column " + std::to_string(quote + 1) +
                  " of the command line";
          return arguments;
        }
        const char c = text[i++];
        if (c == '"') break;
        if (c == '\\' && i < n && (text[i] == '"' || text[i] == '\\')) {
          argument += text[i++];
        } else {
          argument += c;
        }
      }
    }
    arguments.push_back(std::move(argument));
  }
}

CommandLine ParseCommandLine(std::string_view text) {
  CommandLine result;
  std::string split_error;
  const std::vector<std::string> arguments = SplitCommandLine(text, split_error);
  bool design_seen = false;
  bool options_done = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!options_done && argument == "--") {
      options_done = true;  // what follows is a file name even when it begins with '-'
      continue;
    }
    if (!options_done && argument.size() > 1 && argument[0] == '-') {
      std::optional<std::string>* target = nullptr;
      if (argument == "--log") target = &result.log_file;
      if (argument == "--project") target = &result.project_file;
      if (target == nullptr) {
        result.error = "unknown option '" + argument + "'";
        return result;
      }
      if (i + 1 == arguments.size()) {
        // A value cut off by an unterminated quote is reported as that quote.
        result.error = split_error.empty() ? "option '" + argument + "' needs a file name"
                                           : split_error;
        return result;
      }
      *target = arguments[++i];
      continue;
    }
    if (design_seen) {
      result.error = "more than one design file: '" + result.design + "' and '" + argument + "'";
      return result;
    }
    result.design = argument;
    design_seen = true;
  }
  if (!split_error.empty()) {
    result.error = split_error;
  } else if (!design_seen) {
    result.error = "no design file named";
  }
  return result;
}

}  // namespace quorbel
