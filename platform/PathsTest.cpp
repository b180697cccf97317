#include "Paths.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "FileAppend.h"
#include "FileReading.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(PathsTest, TellsANameThatStandsAlone) {
  struct Case {
    const char* path;
    bool absolute;
  };
  const Case cases[] = {
      {"/work/board.net", true}, {"/", true},         {"board.net", false},
      {"./board.net", false},    {"../x/board", false}, {"", false},
      {"~/board.net", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.absolute, IsAbsolute(c.path));
  }
  EXPECT_EQ('/', kFolderSeparator);
  EXPECT_EQ(fs::current_path().string(), CurrentFolder());
}

// A link counts as what it leads to: one that leads nowhere names nothing.
TEST(PathsTest, TellsWhetherANameNamesAnything) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "x";
  fs::create_symlink(file, folder.path() + "/link");
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(folder.path()));
  EXPECT_TRUE(Exists(folder.path() + "/link"));
  EXPECT_FALSE(Exists(folder.path() + "/dangling"));
  EXPECT_FALSE(Exists(folder.path() + "/missing"));
}

// Missing is only what is known not to be there: a name behind a folder that may not be
// searched could be anything, and an installation is not to be taken for one without a part.
TEST(PathsTest, TellsANameKnownToBeMissing) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "x";
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  fs::create_directory(folder.path() + "/closed");
  std::ofstream(folder.path() + "/closed/inside") << "x";
  ::chmod((folder.path() + "/closed").c_str(), 0);
  struct Case {
    const char* why;
    std::string path;
    bool missing;
  };
  const Case cases[] = {
      {"a file", file, false},
      {"a folder", folder.path(), false},
      {"nothing of that name", folder.path() + "/missing", true},
      {"a link that leads nowhere", folder.path() + "/dangling", true},
      {"under a folder that is not there", folder.path() + "/missing/inside", true},
      {"under a file", file + "/inside", false},
      // Not tried by a user who may search any folder.
      {"under a folder that may not be searched", folder.path() + "/closed/inside", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsMissing(c.path), c.missing);
  }
  ::chmod((folder.path() + "/closed").c_str(), 0700);
}

// HOME as the shell takes it; an empty HOME is none, and the password database answers.
TEST(PathsTest, FindsTheHomeFolderAsAShellDoes) {
  const char* old = ::getenv("HOME");
  const std::optional<std::string> saved = old != nullptr ? std::optional<std::string>(old)
                                                          : std::nullopt;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  const std::string listed =
      ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
              found != nullptr && found->pw_dir != nullptr
          ? found->pw_dir
          : "";
  ::setenv("HOME", "/home/someone else", 1);
  const std::string set = HomeFolder();
  ::setenv("HOME", "", 1);
  const std::string empty = HomeFolder();
  ::unsetenv("HOME");
  const std::string unset = HomeFolder();
  if (saved) ::setenv("HOME", saved->c_str(), 1);
  EXPECT_EQ(set, "/home/someone else");
  EXPECT_EQ(empty, listed);
  EXPECT_EQ(unset, listed);
}

// Appending keeps what the file held and makes a file that is not there, with the mode the
// umask leaves of 0666; a file that cannot be made is told in the system's words.
TEST(FileAppendTest, AppendsOrMakesTheFile) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string list = folder.path() + "/project.txt";
  const mode_t saved = ::umask(027);
  EXPECT_TRUE(AppendToFile(list, "/a/board.wir\n"));
  ::umask(saved);
  EXPECT_TRUE(AppendToFile(list, "/b/board.wir\n"));
  std::ifstream read(list);
  EXPECT_EQ("/a/board.wir\n/b/board.wir\n",
            std::string(std::istreambuf_iterator<char>(read), {}));
  struct stat info {};
  ASSERT_EQ(0, ::stat(list.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_FALSE(AppendToFile(folder.path() + "/none/project.txt", "x\n"));
  EXPECT_EQ("No such file or directory", LastFailure());
  EXPECT_FALSE(AppendToFile(folder.path(), "x\n"));
  EXPECT_EQ("Is a directory", LastFailure());
}

}  // namespace
}  // namespace platform
