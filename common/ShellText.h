#pragma once

#include <string>
#include <string_view>

/// `word` as a shell reads it back as one word: as it is when it holds only characters that
/// no shell gives a meaning, else in single quotes, with each ' in it written as '\''.
std::string ShellWord(std::string_view word);

/// `answer` without the blanks (spaces, tabs, a carriage return) before and after it, as a
/// shell drops them around a word.
std::string TrimAnswer(std::string_view answer);

/// `name` with a leading "~/" replaced by `home` and a slash, as a shell expands it; any other
/// name, and any name where `home` is empty, as it is.
std::string ExpandHomeFolder(const std::string& name, const std::string& home);
