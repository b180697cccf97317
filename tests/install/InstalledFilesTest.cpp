// What `cmake --install` (and so the Debian package, which cpack makes from it) puts where:
// the programs find their libraries in ../lib, the desktop finds the programs and their icons,
// and man finds the pages.
#include <filesystem>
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
  for (const char* program : {"corvane", "dravelnet"}) {
    SCOPED_TRACE(program);
    const std::string page = prefix_.File("share/man/man1/" + std::string(program) + ".1.gz");
    const RunResult unpacked = RunProgram(GZIP_PROGRAM, {"-dc", page}, "");
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
    const std::string title = unpacked.out.substr(0, unpacked.out.find('\n'));
    EXPECT_NE(title.find("\"netlisters " PROJECT_VERSION_TEXT "\""), std::string::npos) << title;
    EXPECT_EQ(unpacked.out.find('@'), std::string::npos) << "a placeholder is left";
  }
}

}  // namespace
