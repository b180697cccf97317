/*
 * Copies argv from index 1, skipping null entries; an argc of 0 gives none.
 */
#include "ProgramArguments.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
  }
  return arguments;
}

}  // namespace platform
