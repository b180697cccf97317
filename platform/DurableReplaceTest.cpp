#include "DurableReplace.h"
#include "TemporaryFolder.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    std::ofstream(output) << "older\n";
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
    ASSERT_EQ(4, ::write(replace.descriptor(), "new\n", 4));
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
  std::ofstream(output) << "older\n";
  for (const bool nameless : {true, false}) {
    SCOPED_TRACE(nameless ? "nameless" : "named");
    DurableReplace::AllowNamelessForTesting(nameless);
    {
      DurableReplace replace;
      std::string error;
      ASSERT_TRUE(replace.Create(output, error)) << error;
      ASSERT_EQ(4, ::write(replace.descriptor(), "new\n", 4));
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

}  // namespace
}  // namespace platform
