#pragma once

#include <string>
#include <vector>

/// Keeps the program's arguments (all after its own name) for the command-line text.
void SetCommandLine(int argc, char** argv);
/// Keeps `arguments` for the command-line text: what the library is to read.
void SetCommandLine(std::vector<std::string> arguments);

/// The kept arguments joined into one text, each quoted where it needs it.
std::string CommandLineText();
/// `arguments` joined into one text as CommandLineText joins the kept ones: an argument that
/// is empty or holds a space, tab, quote or backslash goes in quotes, with a backslash before
/// each quote and backslash in it.
std::string CommandLineText(const std::vector<std::string>& arguments);
