// What `cmake --install` (and so the Debian packages, which cpack makes from it) puts where:
// the programs find their libraries in ../lib/corvane, the desktop finds the programs and their
// icons, and man finds the pages.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::FindOnPath;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;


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
      "lib/corvane/libquorbel.so",
      "share/applications/corvane.desktop",
      "share/applications/dravelnet.desktop",
      "share/icons/hicolor/scalable/apps/corvane.svg",
      "share/icons/hicolor/scalable/apps/dravelnet.svg",
      "share/mime/packages/corvane-kicad-netlist.xml",
      "share/man/man1/corvane.1.gz",
      "share/man/man1/dravelnet.1.gz",
      "share/man/man5/corvane.5.gz",
      "share/man/man5/dravelnet.5.gz",
  };
  // Without the window's module an installation with a display would ask on the terminal.
  if (WITH_QT_WINDOW) expected.insert("lib/corvane/libnetlister-form1-qt.so");
  EXPECT_EQ(FilesUnder(prefix_.path()), expected);
}

// The folders of the RPATH and RUNPATH that `readelf -d` shows in `file`, each as "RPATH ..."
// or "RUNPATH ...".
std::vector<std::string> SearchPaths(const std::string& file) {
  const RunResult dynamic = RunProgram(READELF_PROGRAM, {"-d", "-W", file}, "");
  EXPECT_EQ(dynamic.exit_status, 0) << dynamic.err;
  std::istringstream lines(dynamic.out);
  std::string line;
  std::vector<std::string> paths;
  while (std::getline(lines, line)) {
    for (const std::string kind : {"RPATH", "RUNPATH"}) {
      const std::size_t at = line.find("(" + kind + ")");
      const std::size_t open = line.find('[', at);
      const std::size_t close = line.rfind(']');
      if (at == std::string::npos || open == std::string::npos || close < open) continue;
      std::istringstream folders(line.substr(open + 1, close - open - 1));
      std::string folder;
      while (std::getline(folders, folder, ':')) paths.push_back(kind + " " + folder);
    }
  }
  return paths;
}

// The programs find their own libraries by a path relative to themselves, so a prefix can be
// anywhere, and the libraries search nowhere of their own. The build tree is laid out the same
// way: no search path may name it, and an installation must not rewrite one. (A sanitizer
// build adds the folder of its run time, which the test lets pass.)
TEST_F(Installation, ProgramsSearchOnlyTheirOwnLibraryFolder) {
  // A folder of the project's own, against one the build's environment added.
  const auto ours = [this](const std::string& path) {
    for (const std::string& part : {std::string("ORIGIN"), std::string("corvane"),
                                   std::string(PROJECT_BUILD_DIR), prefix_.path()}) {
      if (path.find(part) != std::string::npos) return true;
    }
    return false;
  };
  for (const std::string& tree : {prefix_.path(), std::string(PROJECT_BUILD_DIR)}) {
    SCOPED_TRACE(tree);
    for (const char* program : {"bin/corvane", "bin/dravelnet"}) {
      SCOPED_TRACE(program);
      std::vector<std::string> own;
      for (const std::string& path : SearchPaths(tree + "/" + program)) {
        if (ours(path)) own.push_back(path);
      }
      EXPECT_EQ(own, std::vector<std::string>{"RUNPATH $ORIGIN/../lib/corvane"});
    }
    std::vector<std::string> libraries = {"lib/corvane/libquorbel.so"};
    if (WITH_QT_WINDOW) libraries.push_back("lib/corvane/libnetlister-form1-qt.so");
    for (const std::string& library : libraries) {
      SCOPED_TRACE(library);
      ASSERT_TRUE(Exists(tree + "/" + library));
      for (const std::string& path : SearchPaths(tree + "/" + library)) {
        EXPECT_FALSE(ours(path)) << path;
      }
    }
  }
}

// The files of one component as `cmake --install --component` puts them, which is what cpack
// puts into that component's Debian package.
std::set<std::string> ComponentFiles(const std::string& component) {
  TempDir prefix;
  const RunResult install = RunProgram(
      CMAKE_PROGRAM,
      {"--install", PROJECT_BUILD_DIR, "--prefix", prefix.path(), "--component", component}, "",
      "", {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(install.exit_status, 0) << install.out << install.err;
  return FilesUnder(prefix.path());
}

// corvane gets everything but the window, which alone makes corvane-qt, so that a server needs
// no Qt; each package carries its own copyright file, changelog and lintian overrides, which a
// plain installation leaves out.
TEST_F(Installation, ThePackagesShareTheInstallationOutWithoutOverlap) {
  const std::string module = "lib/corvane/libnetlister-form1-qt.so";
  const auto debian_files = [](const std::string& package) {
    return std::set<std::string>{"share/doc/" + package + "/copyright",
                                 "share/doc/" + package + "/changelog.Debian.gz",
                                 "share/lintian/overrides/" + package};
  };
  std::set<std::string> corvane = FilesUnder(prefix_.path());
  corvane.erase(module);
  for (const std::string& file : debian_files("corvane")) corvane.insert(file);
  EXPECT_EQ(ComponentFiles("corvane"), corvane);
  std::set<std::string> qt;
  if (WITH_QT_WINDOW) {
    qt = debian_files("corvane-qt");
    qt.insert(module);
  }
  EXPECT_EQ(ComponentFiles("qt"), qt);
}

// The copyright file in Debian's machine-readable format, made from LICENSE: the same holder
// and year, and the licence's text after its copyright line, word for word.
TEST(DebianFiles, TheCopyrightFileHoldsTheLicenceWordForWord) {
  const std::string licence = ReadFile(LICENSE_FILE);
  const std::string copyright = ReadFile(PROJECT_BUILD_DIR "/debian/copyright");
  const std::string holder_line = "Copyright (c) 2027 the corvane and dravelnet authors\n\n";
  const std::size_t holder = licence.find(holder_line);
  ASSERT_NE(holder, std::string::npos) << "LICENSE names another holder";
  const std::string header =
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
      "Upstream-Name: corvane and dravelnet\n"
      "\n"
      "Files: *\n"
      "Copyright: 2027 the corvane and dravelnet authors\n"
      "License: Expat\n"
      "\n"
      "License: Expat\n";
  ASSERT_EQ(copyright.substr(0, header.size()), header);
  // The licence's text read back from the format: every line indented by one space, an empty
  // line written as " .", the file ending after the text's last line.
  std::istringstream lines(copyright.substr(header.size()));
  std::string line;
  std::string text;
  while (std::getline(lines, line)) {
    // A line of a space alone would end the paragraph for a reader of the format.
    ASSERT_TRUE(line.size() >= 2 && line[0] == ' ')
        << "a line of the licence that the format does not allow: '" << line << "'";
    text += (line == " ." ? "" : line.substr(1)) + "\n";
  }
  EXPECT_EQ(text, licence.substr(holder + holder_line.size()));
}

// The changelog names the package version the project's version gives, is signed by the
// maintainer the control files name, and is dated as Debian's tools read a date.
TEST(DebianFiles, TheChangelogCarriesTheProjectVersion) {
  const RunResult unpacked =
      RunProgram(GZIP_PROGRAM, {"-dc", PROJECT_BUILD_DIR "/debian/changelog.Debian.gz"}, "");
  ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
  const std::string& text = unpacked.out;
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "corvane (" PROJECT_VERSION_TEXT "-1) unstable; urgency=medium\n");
  const std::string trailer_start =
      "\n -- corvane and dravelnet authors <maintainers@corvane.invalid>  ";
  const std::size_t trailer = text.rfind(trailer_start);
  ASSERT_NE(trailer, std::string::npos) << text;
  const std::string date = text.substr(trailer + trailer_start.size());
  // As in "Sat, 02 Jan 2027 23:52:16 +0000\n".
  EXPECT_TRUE(std::regex_match(date, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
                                                "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
                                                "Dec) 20[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6]"
                                                "[0-9] \\+0000\n")))
      << date;
  // An entry with a line of its own that says what changed.
  EXPECT_NE(text.find("\n\n  * "), std::string::npos) << text;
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
