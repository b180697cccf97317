#include "FileIdentity.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "Win32Text.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Pair {
  std::string first;
  std::string second;
  bool same;
  std::string why;
};

#ifdef _WIN32
// The 8.3 short name the system gives `path`; empty where the volume keeps none.
std::string ShortNameOf(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  wchar_t short_name[MAX_PATH];
  const DWORD length = ::GetShortPathNameW(wide.c_str(), short_name, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::string name = win32::Narrow(short_name, static_cast<int>(length));
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name == path ? std::string() : name;
}

// A standard stream of this process made `handle` for the life of the object.
class StandardHandle {
 public:
  StandardHandle(DWORD which, HANDLE handle) : which_(which), saved_(::GetStdHandle(which)) {
    ::SetStdHandle(which_, handle);
  }
  ~StandardHandle() { ::SetStdHandle(which_, saved_); }
  StandardHandle(const StandardHandle&) = delete;
  StandardHandle& operator=(const StandardHandle&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
};

HANDLE OpenToRead(const std::string& path) {
  return ::CreateFileW(win32::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}
#endif

// Every name of one file is that file, an existing one or one still to be made; another file,
// or another name still to be made, is not; where neither the file nor its folder is there,
// nothing is known, and that is never the same as anything.
TEST(FileIdentityTest, EveryNameOfOneFileIsThatFile) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string dir = folder.path();
  fs::create_directory(dir + "/sub");
  std::ofstream(dir + "/board.net") << "(export)\n";
  std::ofstream(dir + "/other.net") << "(export)\n";
  fs::create_hard_link(dir + "/board.net", dir + "/hard.net");
  std::vector<Pair> cases = {
      {dir + "/board.net", dir + "/board.net", true, "the same name"},
      {dir + "/board.net", dir + "/sub/../board.net", true, "through .."},
      {dir + "/board.net", dir + "/hard.net", true, "a hard link"},
      {dir + "/board.net", dir + "/other.net", false, "another file"},
      {dir + "/sub/new.wir", dir + "/sub/./new.wir", true, "a file to be made, through ."},
      {dir + "/sub/new.wir", dir + "/sub/newer.wir", false, "two files to be made"},
      {dir + "/sub", dir + "/sub/new.wir", false, "a folder and a file to be made in it"},
      {dir + "/none/new.wir", dir + "/none/new.wir", false, "nothing known"},
  };
#ifdef _WIN32
  // Windows' own names of one file. Symbolic links need a right that a user does not have by
  // default, so the programs meet them seldom, and the tests cannot make them.
  std::string windows_dir = dir;
  for (char& c : windows_dir) {
    if (c == '/') c = '\\';
  }
  cases.insert(cases.end(), {
      {dir + "/board.net", dir + "/BOARD.Net", true, "a name that differs in case"},
      {dir + "/board.net", windows_dir + "\\board.net", true, "with \\ in place of /"},
      {dir + "/sub/new.wir", dir + "/SUB/NEW.wir", true, "a file to be made, in another case"},
      {dir + "/sub/new.wir", windows_dir + "\\sub\\new.wir", true, "a file to be made, with \\"},
  });
#else
  fs::create_symlink(dir + "/board.net", dir + "/link.net");
  fs::create_directory_symlink(dir + "/sub", dir + "/sublink");
  cases.insert(cases.end(), {
      {dir + "/board.net", dir + "/link.net", true, "a symbolic link"},
      {dir + "/sub/new.wir", dir + "/sublink/new.wir", true, "a file to be made, two ways"},
  });
#endif
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.same, FileIdentity::Of(c.first) == FileIdentity::Of(c.second));
  }
  EXPECT_FALSE(FileIdentity::Of(dir + "/none/new.wir").known());
}

#ifdef _WIN32
// A file whose name is longer than an 8.3 name is the same file by its short name, where the
// volume keeps short names: wine's make them up from the long name.
TEST(FileIdentityTest, AShortNameIsTheFileItStandsFor) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string long_name = folder.path() + "/a board of many parts.net";
  const std::string other = folder.path() + "/a board of many pieces.net";
  std::ofstream(long_name) << "(export)\n";
  std::ofstream(other) << "(export)\n";
  const std::string short_name = ShortNameOf(long_name);
  if (short_name.empty()) GTEST_SKIP() << "the system keeps no short name for " << long_name;
  SCOPED_TRACE(short_name);
  EXPECT_TRUE(FileIdentity::Of(short_name) == FileIdentity::Of(long_name));
  EXPECT_FALSE(FileIdentity::Of(short_name) == FileIdentity::Of(other));
}

// Names past the 260 characters of old Windows programs are files like any other.
TEST(FileIdentityTest, NamesPastTheOldLimitAreKnown) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string deep = folder.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(::CreateDirectoryW(win32::SystemPath(deep).c_str(), nullptr)) << deep;
  }
  const std::string file = deep + "/board.net";
  HANDLE made = ::CreateFileW(win32::SystemPath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, made);
  ::CloseHandle(made);
  const FileIdentity identity = FileIdentity::Of(file);
  EXPECT_TRUE(identity.known());
  EXPECT_TRUE(identity == FileIdentity::Of(deep + "/../" + std::string(60, 'd') + "/board.net"));
  EXPECT_FALSE(identity == FileIdentity::Of(deep + "/new.wir"));
  EXPECT_TRUE(FileIdentity::Of(deep + "/new.wir") == FileIdentity::Of(deep + "/NEW.WIR"));
  ::DeleteFileW(win32::SystemPath(file).c_str());
  for (; deep.size() > folder.path().size(); deep.resize(deep.rfind('/'))) {
    ::RemoveDirectoryW(win32::SystemPath(deep).c_str());
  }
}

// Standard input that is a file is that file, by any of its names; a pipe is no file's.
TEST(FileIdentityTest, StandardInputIsAFileOnlyWhereItIsOne) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string design = folder.path() + "/board.net";
  std::ofstream(design) << "(export)\n";
  fs::create_hard_link(design, folder.path() + "/hard.net");
  HANDLE file = OpenToRead(design);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  {
    const StandardHandle input(STD_INPUT_HANDLE, file);
    EXPECT_TRUE(FileIdentity::OfStandardStream(0) == FileIdentity::Of(design));
    EXPECT_TRUE(NamesStandardInput(folder.path() + "/hard.net"));
    EXPECT_TRUE(NamesStandardInput(folder.path() + "/BOARD.NET"));
    EXPECT_FALSE(NamesStandardInput(folder.path() + "/missing.net"));
  }
  ::CloseHandle(file);
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  {
    const StandardHandle input(STD_INPUT_HANDLE, read_end);
    EXPECT_FALSE(FileIdentity::OfStandardStream(0).known());
    EXPECT_FALSE(NamesStandardInput(design));
  }
  ::CloseHandle(read_end);
  ::CloseHandle(write_end);
}

// A file that may not be replaced is told with the reason: the read-only attribute, and a file
// that another program holds open without sharing it; one this user may write, and one that
// is not there, are not.
TEST(FileIdentityTest, TellsWhyAFileMayNotBeWritten) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string writable = folder.path() + "/writable.wir";
  const std::string read_only = folder.path() + "/read-only.wir";
  const std::string held = folder.path() + "/held.wir";
  for (const std::string& name : {writable, read_only, held}) std::ofstream(name) << "x";
  ASSERT_TRUE(::SetFileAttributesW(win32::Wide(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
  // As an editor or a spreadsheet holds a file: open, and shared with nobody.
  HANDLE holder = ::CreateFileW(win32::Wide(held).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  EXPECT_EQ("", WhyNotWritable(writable));
  EXPECT_EQ("", WhyNotWritable(folder.path() + "/missing.wir"));
  EXPECT_NE(std::string::npos, WhyNotWritable(read_only).find("read-only"))
      << WhyNotWritable(read_only);
  EXPECT_NE(std::string::npos, WhyNotWritable(held).find("another program"))
      << WhyNotWritable(held);
  ::CloseHandle(holder);
  EXPECT_EQ("", WhyNotWritable(held));
}
#else
// Standard input that is a file is that file; a pipe is no file's.
TEST(FileIdentityTest, StandardInputIsAFileOnlyWhereItIsOne) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string design = folder.path() + "/board.net";
  std::ofstream(design) << "(export)\n";
  EXPECT_EXIT(
      {
        const int file = ::open(design.c_str(), O_RDONLY);
        if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
        if (!(FileIdentity::OfStandardStream(0) == FileIdentity::Of(design))) std::_Exit(3);
        int pipe[2];
        if (::pipe(pipe) != 0 || ::dup2(pipe[0], 0) != 0) std::_Exit(4);
        std::_Exit(FileIdentity::OfStandardStream(0).known() ? 5 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Standard input is known by any name that reaches it, also where it is a pipe, which has no
// identity for the four-files rule: a name of the pipe itself is standard input, another pipe
// and a file are not.
TEST(FileIdentityTest, NamesOfStandardInputWhateverItIs) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string design = folder.path() + "/board.net";
  std::ofstream(design) << "(export)\n";
  fs::create_symlink(design, folder.path() + "/link.net");
  EXPECT_EXIT(
      {
        const int file = ::open(design.c_str(), O_RDONLY);
        if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
        if (!NamesStandardInput(folder.path() + "/link.net")) std::_Exit(3);
        if (!NamesStandardInput("/dev/stdin")) std::_Exit(4);
        int input[2];
        int other[2];
        if (::pipe(input) != 0 || ::pipe(other) != 0 || ::dup2(input[0], 0) != 0) std::_Exit(5);
        if (!NamesStandardInput("/dev/stdin")) std::_Exit(6);
        if (!NamesStandardInput("/dev/fd/" + std::to_string(input[0]))) std::_Exit(7);
        if (NamesStandardInput("/dev/fd/" + std::to_string(other[0]))) std::_Exit(8);
        if (NamesStandardInput(design)) std::_Exit(9);
        if (NamesStandardInput(folder.path() + "/missing.net")) std::_Exit(10);
        ::close(0);
        std::_Exit(NamesStandardInput(design) ? 11 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A file this user may not write is told in the system's words; one it may write, and one
// that is not there, are not.
TEST(FileIdentityTest, TellsWhyAFileMayNotBeWritten) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string writable = folder.path() + "/writable.wir";
  const std::string read_only = folder.path() + "/read-only.wir";
  std::ofstream(writable) << "x";
  std::ofstream(read_only) << "x";
  ASSERT_EQ(0, ::chmod(read_only.c_str(), 0444));
  EXPECT_EQ("", WhyNotWritable(writable));
  EXPECT_EQ("", WhyNotWritable(folder.path() + "/missing.wir"));
  if (::geteuid() != 0) {
    EXPECT_EQ("Permission denied", WhyNotWritable(read_only));
    return;
  }
  // Root may write any file, its mode notwithstanding; another user may not, and the check is
  // the effective user's.
  EXPECT_EQ("", WhyNotWritable(read_only));
  ASSERT_EQ(0, ::chmod(folder.path().c_str(), 0755));
  EXPECT_EXIT(
      {
        if (::setegid(65534) != 0 || ::seteuid(65534) != 0) std::_Exit(2);
        std::_Exit(WhyNotWritable(read_only) == "Permission denied" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace platform
