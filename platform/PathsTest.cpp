#include "Paths.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "FileAppend.h"
#include "FileReading.h"
#ifdef _WIN32
#include "Win32Text.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(PathsTest, TellsANameThatStandsAlone) {
  struct Case {
    const char* path;
    bool absolute;
  };
#ifdef _WIN32
  // A drive's current folder ("C:x") and the current drive's root ("\\x") are read from the
  // current folder too.
  const Case cases[] = {
      {"C:\\work\\board.net", true}, {"c:/work/board.net", true}, {"C:\\", true},
      {"\\\\server\\share\\board.net", true}, {"//server/share/board.net", true},
      {"\\\\?\\C:\\board.net", true}, {"C:board.net", false}, {"\\board.net", false},
      {"board.net", false}, {"..\\x\\board", false}, {"", false}, {"~/board.net", false},
  };
  const char separator = '\\';
  const std::u8string current = fs::current_path().u8string();
#else
  const Case cases[] = {
      {"/work/board.net", true}, {"/", true},         {"board.net", false},
      {"./board.net", false},    {"../x/board", false}, {"", false},
      {"~/board.net", false},
  };
  const char separator = '/';
  const std::string current = fs::current_path().string();
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.absolute, IsAbsolute(c.path));
  }
  EXPECT_EQ(separator, kFolderSeparator);
  EXPECT_EQ(std::string(current.begin(), current.end()), CurrentFolder());
}

#ifdef _WIN32
// The one way a name reaches the wide API: absolute, with \ only, . and .. resolved, led by
// \\?\ so that no length limit applies; a share's name led by \\?\UNC\; a device and a name
// already in the system's own form as they are.
TEST(PathsTest, GivesTheSystemNamesItTakesAtAnyLength) {
  const std::wstring current = fs::current_path().wstring();
  const std::string long_name = "C:/" + std::string(300, 'n') + "/board.net";
  struct Case {
    std::string path;
    std::wstring system;
  };
  const Case cases[] = {
      {"C:/work/sub/../board.net", L"\\\\?\\C:\\work\\board.net"},
      {"C:\\work\\.\\board.net", L"\\\\?\\C:\\work\\board.net"},
      {"board.net", L"\\\\?\\" + current + L"\\board.net"},
      {"//server/share/sub/../board.net", L"\\\\?\\UNC\\server\\share\\board.net"},
      {"\\\\server\\share\\board.net", L"\\\\?\\UNC\\server\\share\\board.net"},
      {"\\\\?\\C:\\work\\..\\board.net", L"\\\\?\\C:\\work\\..\\board.net"},
      {"\\\\.\\pipe\\board", L"\\\\.\\pipe\\board"},
      {"NUL", L"\\\\.\\NUL"},
      {"C:/\xe5\x9b\x9e\xe8\xb7\xaf.net", L"\\\\?\\C:\\\u56de\u8def.net"},
      {long_name, L"\\\\?\\C:\\" + std::wstring(300, L'n') + L"\\board.net"},
      {"", L""},
      {"\xff.net", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(c.system == win32::SystemPath(c.path))
        << win32::Narrow(win32::SystemPath(c.path).c_str(),
                         static_cast<int>(win32::SystemPath(c.path).size()));
  }
}
#endif

// A link counts as what it leads to: one that leads nowhere names nothing.
TEST(PathsTest, TellsWhetherANameNamesAnything) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "x";
  EXPECT_TRUE(Exists(file));
  EXPECT_TRUE(Exists(folder.path()));
  EXPECT_FALSE(Exists(folder.path() + "/missing"));
#ifdef _WIN32
  EXPECT_TRUE(Exists(folder.path() + "/BOARD.NET"));
#else
  // Symbolic links need a right on Windows that a user does not have by default.
  fs::create_symlink(file, folder.path() + "/link");
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  EXPECT_TRUE(Exists(folder.path() + "/link"));
  EXPECT_FALSE(Exists(folder.path() + "/dangling"));
#endif
}

// Missing is only what is known not to be there: a name behind a folder that may not be
// searched could be anything, and an installation is not to be taken for one without a part.
TEST(PathsTest, TellsANameKnownToBeMissing) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string file = folder.path() + "/board.net";
  std::ofstream(file) << "x";
  struct Case {
    const char* why;
    std::string path;
    bool missing;
  };
  std::vector<Case> cases = {
      {"a file", file, false},
      {"a folder", folder.path(), false},
      {"nothing of that name", folder.path() + "/missing", true},
      {"under a folder that is not there", folder.path() + "/missing/inside", true},
  };
#ifndef _WIN32
  // Links need a right on Windows that a user lacks by default, a folder closed by its mode
  // is POSIX's, and Windows says a name under a file is not there at all.
  fs::create_symlink(folder.path() + "/missing", folder.path() + "/dangling");
  fs::create_directory(folder.path() + "/closed");
  std::ofstream(folder.path() + "/closed/inside") << "x";
  ::chmod((folder.path() + "/closed").c_str(), 0);
  cases.insert(cases.end(), {
      {"a link that leads nowhere", folder.path() + "/dangling", true},
      {"under a file", file + "/inside", false},
      // Not tried by a user who may search any folder.
      {"under a folder that may not be searched", folder.path() + "/closed/inside", false},
  });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsMissing(c.path), c.missing);
  }
#ifndef _WIN32
  ::chmod((folder.path() + "/closed").c_str(), 0700);
#endif
}

#ifdef _WIN32
// USERPROFILE, in UTF-8 whatever its characters; an empty one and none are no home folder.
TEST(PathsTest, FindsTheHomeFolderInTheUsersProfile) {
  std::wstring saved(32768, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", saved.data(), 32768);
  saved.resize(length);
  ::SetEnvironmentVariableW(L"USERPROFILE", L"C:\\Users\\J\u00fcrgen M");
  const std::string set = HomeFolder();
  ::SetEnvironmentVariableW(L"USERPROFILE", L"");
  const std::string empty = HomeFolder();
  ::SetEnvironmentVariableW(L"USERPROFILE", nullptr);
  const std::string unset = HomeFolder();
  ::SetEnvironmentVariableW(L"USERPROFILE", length > 0 ? saved.c_str() : nullptr);
  EXPECT_EQ(set, "C:\\Users\\J\xc3\xbcrgen M");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(unset, "");
}
#else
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
#endif

std::string Contents(const std::string& path) {
  std::ifstream read(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(read), {});
}

// Appending keeps what the file held and makes a file that is not there, the bytes as they
// were given; a file that cannot be made or written is told in the system's words.
TEST(FileAppendTest, AppendsOrMakesTheFile) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string list = folder.path() + "/project.txt";
#ifndef _WIN32
  // The umask is POSIX's: a new file gets what it leaves of 0666.
  const mode_t saved = ::umask(027);
#endif
  EXPECT_TRUE(AppendToFile(list, "/a/board.wir\n"));
#ifndef _WIN32
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(0, ::stat(list.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
#endif
  EXPECT_TRUE(AppendToFile(list, "/b/board.wir\r\n"));
  EXPECT_EQ("/a/board.wir\n/b/board.wir\r\n", Contents(list));
  EXPECT_FALSE(AppendToFile(folder.path() + "/none/project.txt", "x\n"));
  EXPECT_EQ("No such file or directory", LastFailure());
  EXPECT_FALSE(AppendToFile(folder.path(), "x\n"));
  EXPECT_EQ("Is a directory", LastFailure());
#ifdef _WIN32
  const std::string named = folder.path() + "/\xe5\x9b\x9e\xe8\xb7\xaf.txt";
  EXPECT_TRUE(AppendToFile(named, "x\n"));
  EXPECT_EQ("x\n", Contents(named));
  ASSERT_TRUE(::SetFileAttributesW(win32::Wide(list).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(AppendToFile(list, "x\n"));
  EXPECT_EQ("Permission denied", LastFailure());
#endif
}

}  // namespace
}  // namespace platform
