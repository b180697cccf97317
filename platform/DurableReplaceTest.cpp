#include "DurableReplace.h"
#include "TemporaryFolder.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileWriting.h"
#ifdef _WIN32
#include "Win32Text.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes reach the output's name only when Finish succeeds; until then, and after a failed
// write, the older file is as it was, and nothing but the output is left in its folder. Both
// ways of making the temporary file are taken where the system has two: one without a name
// until Finish, and one named beside the output from the start.
TEST(DurableReplaceTest, TheOlderFileStaysUntilTheNewOneIsWhole) {
  struct Case {
    bool nameless;
    int write_error;
    const char* why;
  };
  const Case cases[] = {
      {true, 0, "without a name until Finish, where the system can"},
      {false, 0, "named beside the output"},
      {true, EIO, "a failed write, without a name"},
      {false, ENOSPC, "a failed write, named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string output = folder.path() + "/board.wir";
    std::ofstream(output, std::ios::binary) << "older\n";
    DurableReplace::AllowNamelessForTesting(c.nameless);
    DurableReplace replace;
    std::string error;
    ASSERT_TRUE(replace.Create(output, error)) << error;
    DurableReplace::AllowNamelessForTesting(true);
    EXPECT_FALSE(replace.refused());
    EXPECT_FALSE(replace.in_place());
    // A temporary file of a name, where there is one, sits beside the output, hidden.
    const bool named = !replace.temp_path().empty();
    EXPECT_EQ(!c.nameless || !NETLISTERS_LINUX_EXTRAS, named);
    if (named) {
      EXPECT_EQ(folder.path() + "/.board.wir.", replace.temp_path().substr(0, output.size() + 2));
    }
    ASSERT_EQ(0, WriteAll(replace.descriptor(), "new\n", 4));
    EXPECT_EQ("older\n", Contents(output));
    EXPECT_EQ(c.write_error, replace.Finish(c.write_error));
    EXPECT_FALSE(replace.is_open());
    EXPECT_EQ(c.write_error == 0 ? "new\n" : "older\n", Contents(output));
    EXPECT_EQ(std::vector<std::string>{"board.wir"}, Entries(folder.path()));
  }
}

// An output abandoned, or never finished, leaves the older file and no temporary file.
TEST(DurableReplaceTest, AnAbandonedOutputLeavesNothing) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string output = folder.path() + "/board.wir";
  std::ofstream(output, std::ios::binary) << "older\n";
  for (const bool nameless : {true, false}) {
    SCOPED_TRACE(nameless ? "nameless" : "named");
    DurableReplace::AllowNamelessForTesting(nameless);
    {
      DurableReplace replace;
      std::string error;
      ASSERT_TRUE(replace.Create(output, error)) << error;
      ASSERT_EQ(0, WriteAll(replace.descriptor(), "new\n", 4));
    }
    DurableReplace::AllowNamelessForTesting(true);
    EXPECT_EQ("older\n", Contents(output));
    EXPECT_EQ(std::vector<std::string>{"board.wir"}, Entries(folder.path()));
  }
}

// What cannot be replaced is told before anything is made: a folder, and an output in a folder
// that is not there.
TEST(DurableReplaceTest, RefusesWhatCannotBeReplaced) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  fs::create_directory(folder.path() + "/sub");
  struct Case {
    std::string output;
    std::string error;
    const char* why;
  };
  const Case cases[] = {
      {folder.path() + "/sub", "Is a directory", "a folder"},
      {folder.path() + "/none/board.wir", "No such file or directory", "no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DurableReplace replace;
    std::string error;
    EXPECT_FALSE(replace.Create(c.output, error));
    EXPECT_EQ(c.error, error);
    EXPECT_FALSE(replace.is_open());
    EXPECT_FALSE(replace.refused());
  }
  EXPECT_EQ(std::vector<std::string>{"sub"}, Entries(folder.path()));
}

#ifdef _WIN32
// What Windows keeps from being replaced is refused before anything is written, with a reason
// a user can act on: the read-only attribute, and a file that another program holds open
// without sharing it. The older file is as it was and no temporary file is left.
TEST(DurableReplaceTest, RefusesAReadOnlyOrHeldOutput) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string read_only = folder.path() + "/read-only.wir";
  const std::string held = folder.path() + "/held.wir";
  const std::string kept = folder.path() + "/kept.wir";
  for (const std::string& name : {read_only, held, kept}) {
    std::ofstream(name, std::ios::binary) << "older\n";
  }
  ASSERT_TRUE(::SetFileAttributesW(win32::Wide(read_only).c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE holder = ::CreateFileW(win32::Wide(held).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  // An editor that lets others read and write the file, but not remove or rename it.
  HANDLE keeper = ::CreateFileW(win32::Wide(kept).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  ASSERT_NE(INVALID_HANDLE_VALUE, keeper);
  struct Case {
    std::string output;
    const char* reason;
  };
  const Case cases[] = {
      {read_only, "read-only"}, {held, "another program"}, {kept, "another program"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    DurableReplace replace;
    std::string error;
    EXPECT_FALSE(replace.Create(c.output, error));
    EXPECT_TRUE(replace.refused());
    EXPECT_FALSE(replace.is_open());
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
  ::CloseHandle(holder);
  ::CloseHandle(keeper);
  for (const std::string& name : {read_only, held, kept}) EXPECT_EQ("older\n", Contents(name));
  EXPECT_EQ((std::vector<std::string>{"held.wir", "kept.wir", "read-only.wir"}),
            Entries(folder.path()));
}

// A file that another program opened without sharing after the run began cannot be replaced
// at the end: Finish fails, the older file stays whole and the temporary file goes. Once the
// program lets it go, the output is replaced as usual, also where its name is longer than the
// 260 characters of old Windows programs.
TEST(DurableReplaceTest, AFailedReplaceLeavesTheOlderFile) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::string deep = folder.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    ASSERT_TRUE(::CreateDirectoryW(win32::SystemPath(deep).c_str(), nullptr)) << deep;
  }
  struct Case {
    std::string folder;
    const char* why;
  };
  const Case cases[] = {{folder.path(), "a short name"}, {deep, "a name past 260 characters"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string output = c.folder + "/board.wir";
    for (const bool hold : {true, false}) {
      SCOPED_TRACE(hold ? "held at the end" : "let go");
      if (hold) {
        DurableReplace first;
        std::string error;
        ASSERT_TRUE(first.Create(output, error)) << error;
        ASSERT_EQ(0, WriteAll(first.descriptor(), "older\n", 6));
        ASSERT_EQ(0, first.Finish(0));
      }
      DurableReplace replace;
      std::string error;
      ASSERT_TRUE(replace.Create(output, error)) << error;
      ASSERT_EQ(0, WriteAll(replace.descriptor(), "new\n", 4));
      HANDLE holder = hold ? ::CreateFileW(win32::SystemPath(output).c_str(), GENERIC_READ, 0,
                                           nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
      ASSERT_EQ(hold, holder != INVALID_HANDLE_VALUE);
      EXPECT_EQ(hold ? EACCES : 0, replace.Finish(0));
      if (hold) ::CloseHandle(holder);
      HANDLE reader = ::CreateFileW(win32::SystemPath(output).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, reader);
      char bytes[16];
      DWORD got = 0;
      ASSERT_TRUE(::ReadFile(reader, bytes, sizeof bytes, &got, nullptr));
      ::CloseHandle(reader);
      EXPECT_EQ(hold ? "older\n" : "new\n", std::string(bytes, got));
      // Only the output is left in its folder, and its name is the file's.
      WIN32_FIND_DATAW found{};
      HANDLE search =
          ::FindFirstFileW(win32::SystemPath(c.folder + "/*.wir*").c_str(), &found);
      ASSERT_NE(INVALID_HANDLE_VALUE, search);
      std::vector<std::string> names;
      do {
        names.push_back(win32::Narrow(found.cFileName, static_cast<int>(wcslen(found.cFileName))));
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
      EXPECT_EQ(std::vector<std::string>{"board.wir"}, names);
    }
    ::DeleteFileW(win32::SystemPath(output).c_str());
  }
  for (; deep.size() > folder.path().size(); deep.resize(deep.rfind('/'))) {
    ::RemoveDirectoryW(win32::SystemPath(deep).c_str());
  }
}
#endif

}  // namespace
}  // namespace platform
