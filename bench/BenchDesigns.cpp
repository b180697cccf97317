/*
 * Keeps a disk cache of netlists for the benchmarks: a design is looked up by pin count and
 * extension, and when it is missing the generator is run through the shell to make it. Designs and
 * scratch files share one folder, chosen from the environment anew on each call, so a variable
 * changed between calls changes where files are sought. A failed generation gives an empty path,
 * which callers must test for.
 */
#include "BenchDesigns.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace bench {
namespace {

std::string DesignDir() {
  const char* dir = std::getenv("BENCH_DESIGN_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return base + "/netlisters-bench-" + std::to_string(::getuid());
}

bool Exists(const std::string& path) {
  // An empty file counts as missing, so DesignPath generates it again.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// Quotes `text` for the shell.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string DesignPath(uint64_t pins, const char* format) {
  const std::string dir = DesignDir();
  ::mkdir(dir.c_str(), 0700);
  const std::string ext = std::string(format) == "xml" ? ".xml" : ".net";
  const std::string path = dir + "/pins-" + std::to_string(pins) + "-seed-1" + ext;
  if (Exists(path)) return path;
  // Written under another name first, so that an interrupted run leaves no half design behind.
  const std::string partial = path + ".partial";
  const std::string command = ShellQuote(GEN_DESIGN_PATH) + " --pins " + std::to_string(pins) +
                              " --seed 1 --format " + format + " -o " + ShellQuote(partial);
  if (std::system(command.c_str()) != 0 || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "cannot generate %s\n", path.c_str());
    return {};
  }
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string ScratchPath(const char* name) {
  const std::string dir = DesignDir();
  ::mkdir(dir.c_str(), 0700);
  return dir + "/" + name;
}

}  // namespace bench
