// What `cmake --install` (and so the Debian package, which cpack makes from it) puts where:
// the programs find their libraries in ../lib, the desktop finds the programs and their icons,
// and man finds the pages.
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Every regular file under `root`, as a path relative to it, sorted.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  }
  return files;
}

// The value of `key` in a desktop entry's text, or empty.
std::string DesktopValue(const std::string& entry, const std::string& key) {
  std::istringstream lines(entry);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// The text of a compressed manual page.
std::string UnpackedPage(const std::string& path) {
  const RunResult unpacked = RunProgram(GZIP_PROGRAM, {"-dc", path}, "");
  EXPECT_EQ(unpacked.exit_status, 0) << path << ": " << unpacked.err;
  return unpacked.out;
}

// The pages that a page's SEE ALSO section names, as "name.section": the lines
// ".BR name (section)" with an optional comma after them.
std::set<std::string> SeeAlso(const std::string& page) {
  std::set<std::string> named;
  std::istringstream lines(page);
  std::string line;
  bool in_section = false;
  while (std::getline(lines, line)) {
    if (line.compare(0, 4, ".SH ") == 0) {
      in_section = line == ".SH SEE ALSO";
      continue;
    }
    if (!in_section || line.compare(0, 4, ".BR ") != 0) continue;
    const size_t open = line.find(" (", 4);
    const size_t close = line.find(')', open);
    if (open == std::string::npos || close == std::string::npos) continue;
    named.insert(line.substr(4, open - 4) + "." + line.substr(open + 2, close - open - 2));
  }
  return named;
}

class Installation : public testing::Test {
 protected:
  void SetUp() override {
    const RunResult install =
        RunProgram(CMAKE_PROGRAM, {"--install", PROJECT_BUILD_DIR, "--prefix", prefix_.path()},
                   "", "", {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(install.exit_status, 0) << install.out << install.err;
  }

  TempDir prefix_;
};

TEST_F(Installation, HoldsTheProgramsTheirLibrariesAndTheirDesktopFiles) {
  std::set<std::string> expected = {
      "bin/corvane",
      "bin/dravelnet",
      "lib/libquorbel.so",
      "share/applications/corvane.desktop",
      "share/applications/dravelnet.desktop",
      "share/icons/hicolor/scalable/apps/corvane.svg",
      "share/icons/hicolor/scalable/apps/dravelnet.svg",
      "share/man/man1/corvane.1.gz",
      "share/man/man1/dravelnet.1.gz",
      "share/man/man5/corvane.5.gz",
      "share/man/man5/dravelnet.5.gz",
  };
  // Without the window's module an installation with a display would ask on the terminal.
  if (WITH_QT_WINDOW) expected.insert("lib/libnetlister-form1-qt.so");
  EXPECT_EQ(FilesUnder(prefix_.path()), expected);
}

TEST_F(Installation, DesktopEntriesStartInstalledProgramsWithTheirOwnIcons) {
  for (const char* program : {"corvane", "dravelnet"}) {
    SCOPED_TRACE(program);
    const std::string entry =
        ReadFile(prefix_.File("share/applications/" + std::string(program) + ".desktop"));
    // The file manager hands over the design it was asked to open.
    EXPECT_EQ(DesktopValue(entry, "Exec"), std::string(program) + " %f");
    EXPECT_TRUE(Exists(prefix_.File("bin/" + std::string(program))));
    const std::string icon = DesktopValue(entry, "Icon");
    EXPECT_EQ(icon, program);
    const std::string svg =
        ReadFile(prefix_.File("share/icons/hicolor/scalable/apps/" + icon + ".svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
  }
}

TEST_F(Installation, ManualPagesCarryTheProjectVersion) {
  for (const char* page : {"man1/corvane.1", "man1/dravelnet.1", "man5/corvane.5",
                           "man5/dravelnet.5"}) {
    SCOPED_TRACE(page);
    const std::string text = UnpackedPage(prefix_.File("share/man/" + std::string(page) + ".gz"));
    const std::string title = text.substr(0, text.find('\n'));
    EXPECT_NE(title.find("\"netlisters " PROJECT_VERSION_TEXT "\""), std::string::npos) << title;
    // A page may hold an @ of its own (dravelnet(5) lists it among the legal characters);
    // what must not be left is a configure placeholder such as @PROJECT_VERSION@.
    std::smatch placeholder;
    EXPECT_FALSE(std::regex_search(text, placeholder, std::regex("@[A-Za-z_][A-Za-z0-9_]*@")))
        << "a placeholder is left: " << placeholder.str();
  }
}

// The pages name each other under SEE ALSO; man finds every page named there, and each
// program's page leads to the page of the file it writes.
TEST_F(Installation, EveryPageThatAPageNamesIsInstalled) {
  for (const char* program : {"corvane", "dravelnet"}) {
    for (const char* section : {"1", "5"}) {
      const std::string page = std::string(program) + "." + section;
      SCOPED_TRACE(page);
      const std::string text = UnpackedPage(
          prefix_.File("share/man/man" + std::string(section) + "/" + page + ".gz"));
      const std::set<std::string> named = SeeAlso(text);
      for (const std::string& other : named) {
        const std::string other_section = other.substr(other.rfind('.') + 1);
        EXPECT_TRUE(Exists(prefix_.File("share/man/man" + other_section + "/" + other + ".gz")))
            << other << " is named but not installed";
      }
      const std::string counterpart = std::string(program) + (section[0] == '1' ? ".5" : ".1");
      EXPECT_EQ(named.count(counterpart), 1u) << "does not name " << counterpart;
    }
  }
}

}  // namespace
