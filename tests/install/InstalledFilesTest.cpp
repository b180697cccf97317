// What `cmake --install` (and so the Debian package, which cpack makes from it) puts where:
// the programs find their libraries in ../lib, the desktop finds the programs and their icons,
// and man finds the pages.
#include <unistd.h>

#include <cstdlib>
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
using testing_support::WriteFile;

// The path of `name` on the test's PATH; empty when it is not there.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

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
      "share/mime/packages/corvane-kicad-netlist.xml",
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
    // The file manager hands over the design it was asked to open, a KiCad netlist.
    EXPECT_EQ(DesktopValue(entry, "Exec"), std::string(program) + " %f");
    EXPECT_EQ(DesktopValue(entry, "MimeType"), "application/x-kicad-netlist;");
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

// The installed type as the desktop sees it: the shared MIME database built from it and the
// system's own types (in a folder of the test's, as the distribution's trigger builds it in
// /usr/share/mime), then asked what files are and which programs open them.
TEST_F(Installation, TheDesktopTellsKiCadNetlistsAndOffersBothPrograms) {
  const std::string update_mime = FindOnPath("update-mime-database");
  const std::string update_desktop = FindOnPath("update-desktop-database");
  const std::string system_types = "/usr/share/mime/packages/freedesktop.org.xml";
  if (update_mime.empty() || !Exists(system_types)) {
    GTEST_SKIP() << "shared-mime-info is not installed (tools/install-deps installs it)";
  }
  TempDir data;
  const std::vector<std::string> env = {"XDG_DATA_DIRS=" + data.path(),
                                        "XDG_DATA_HOME=" + data.File("none"),
                                        "XDG_CONFIG_DIRS=" + data.File("none"),
                                        "XDG_CONFIG_HOME=" + data.File("none"),
                                        "HOME=" + data.path(), "GIO_USE_VFS=local",
                                        "PATH=" + prefix_.File("bin") + ":/usr/bin:/bin"};
  fs::create_directories(data.File("mime/packages"));
  fs::create_directories(data.File("applications"));
  fs::copy(prefix_.File("share/mime/packages/corvane-kicad-netlist.xml"),
           data.File("mime/packages/corvane-kicad-netlist.xml"));
  fs::copy(system_types, data.File("mime/packages/freedesktop.org.xml"));
  for (const char* program : {"corvane", "dravelnet"}) {
    const std::string entry = std::string(program) + ".desktop";
    fs::copy(prefix_.File("share/applications/" + entry), data.File("applications/" + entry));
  }
  // Both tools exit 0 on a file they cannot read; what they say is the fault.
  const RunResult mime = RunProgram(update_mime, {data.File("mime")}, "", "", env);
  EXPECT_EQ(mime.exit_status, 0);
  EXPECT_EQ(mime.out + mime.err, "");
  if (!update_desktop.empty()) {
    const RunResult desktop = RunProgram(update_desktop, {data.File("applications")}, "", "", env);
    EXPECT_EQ(desktop.exit_status, 0);
    EXPECT_EQ(desktop.out + desktop.err, "");
  }

  const std::string gio = FindOnPath("gio");
  if (gio.empty()) GTEST_SKIP() << "gio is not installed, so nothing asks the database";
  const auto type_of = [&](const std::string& file) {
    const RunResult info = RunProgram(gio, {"info", "-a", "standard::content-type", file}, "",
                                      "", env);
    const std::string key = "standard::content-type: ";
    const std::size_t at = info.out.find(key);
    if (info.exit_status != 0 || at == std::string::npos) return "failed: " + info.err;
    const std::size_t start = at + key.size();
    return info.out.substr(start, info.out.find('\n', start) - start);
  };
  struct Case {
    const char* name;
    std::string content;
    std::string type;
  };
  const std::string netlist = "application/x-kicad-netlist";
  const Case cases[] = {
      {"board.net", "(export (version \"E\")\n  (design\n", netlist},
      {"kicad10", "(export\n\t(version \"E\")\n", netlist},
      {"board.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export version=\"E\">\n",
       netlist},
      // Told by how it starts, whatever its name.
      {"board", "(export (version D)\n", netlist},
      {"exported", "<?xml version=\"1.0\"?>\r\n<!-- from KiCad -->\r\n<export version=\"D\"/>\r\n",
       netlist},
      {"windows.net", "(export (version D)\r\n", netlist},
      {"windows10", "(export\r\n\t(version \"E\")\r\n", netlist},
      // The low weight of the names: another XML file stays XML, and a schematic stays text.
      {"notes.xml", "<?xml version=\"1.0\"?>\n<notes><export/></notes>\n", "application/xml"},
      {"exports.lisp", "(export 'netlist)\n", "text/x-common-lisp"},
      {"exports", "(export 'netlist)\n", "text/plain"},
      {"board.kicad_sch", "(kicad_sch (version 20231120)\n", "text/plain"},
  };
  TempDir files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(files.File(c.name), c.content);
    EXPECT_EQ(type_of(files.File(c.name)), c.type);
  }
  // Netlists as KiCad and the tools around it write them.
  if (fs::is_directory(KICAD_FIXTURES_DIR)) {
    for (const auto& entry : fs::directory_iterator(KICAD_FIXTURES_DIR)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".net" && extension != ".xml") continue;
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(type_of(entry.path().string()), netlist);
    }
  }

  // "Open with" offers both programs for the type.
  const RunResult offered = RunProgram(gio, {"mime", netlist}, "", "", env);
  EXPECT_EQ(offered.exit_status, 0) << offered.err;
  const std::size_t registered = offered.out.find("Registered applications:\n");
  ASSERT_NE(registered, std::string::npos) << offered.out;
  EXPECT_EQ(offered.out.substr(registered, offered.out.find(":\n", registered + 25) -
                                               registered),
            "Registered applications:\n\tcorvane.desktop\n\tdravelnet.desktop\nRecommended "
            "applications");
}

}  // namespace
