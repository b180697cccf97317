#include "ShellText.h"

namespace {

constexpr std::string_view kBlanks = " \t\r";

}  // namespace

std::string ShellWord(std::string_view word) {
  // Letters, digits and the punctuation that no POSIX shell, bash or zsh treats specially
  // anywhere in a word (a leading '~' or '=' and a '%' of job control are not among them).
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-:,@";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";  // end the quotes, an escaped quote, quotes again
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string TrimAnswer(std::string_view answer) {
  const size_t first = answer.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = answer.find_last_not_of(kBlanks);
  return std::string(answer.substr(first, last - first + 1));
}

std::string ExpandHomeFolder(const std::string& name, const std::string& home) {
  if (home.empty() || name.compare(0, 2, "~/") != 0) return name;
  // A home of "/" gives "/x" for "~/x", not "//x".
  const std::string folder = home.back() == '/' ? home.substr(0, home.size() - 1) : home;
  return folder + name.substr(1);
}
