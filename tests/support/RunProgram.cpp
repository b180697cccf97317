/*
 * Carries names between UTF-8 strings and filesystem paths, and builds the tests' file helpers on
 * that conversion. ReadFile, WriteFile, Exists and Entries pass their argument through PathOf, so
 * callers deal in UTF-8 alone. WithoutLogHeadings works on text already read and touches no file.
 */
#include "RunProgram.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace testing_support {

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  // With the error_code overload a lookup that fails, say for want of rights, gives false instead
  // of an exception.
  std::error_code ignored;
  return std::filesystem::exists(PathOf(path), ignored);
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
    names.insert(Utf8Of(entry.path().filename()));
  }
  return names;
}

std::string WithoutLogHeadings(const std::string& text, int* headings) {
  static const std::regex heading(
      "(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} "
      "[a-z]+: design '[^\n]*', output '[^\n]*'\n");
  if (headings != nullptr) {
    *headings = static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), heading),
                      std::sregex_iterator()));
  }
  // A match takes in the newline before the heading as well as the one ending it; "$1" puts the
  // first back, so "a\n", a heading line and "b" become "a\nb".
  return std::regex_replace(text, heading, "$1");
}

}  // namespace testing_support
