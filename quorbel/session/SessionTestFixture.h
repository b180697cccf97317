#pragma once

// The session tests' fixture: a session whose log goes to a file of a folder of the test's own.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileAppend.h"
#include "NetlistStream.h"
#include "Session.h"
#include "TestSystem.h"

namespace quorbel::session_testing {

namespace fs = std::filesystem;

inline const std::string kTestData = QUORBEL_TESTDATA_DIR;
inline const std::string kWalkDesign = kTestData + "/session-walk.net";

using test_system::ReadFile;
using test_system::WriteFile;

// Replaces every "$T" in `text` by `folder`.
inline std::string Expand(std::string text, const std::string& folder) {
  for (size_t at = text.find("$T"); at != std::string::npos; at = text.find("$T", at)) {
    text.replace(at, 2, folder);
    at += folder.size();
  }
  return text;
}

// A --log file's text without the heading line each run begins with there.
inline std::string WithoutHeadings(const std::string& text) {
  static const std::regex heading(
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2} [^\n]*: design '[^\n]*\n");
  return std::regex_replace(text, heading, "");
}

// A session whose log goes to a file of a fresh folder instead of standard error.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<test_system::TestFolder>("quorbel-session");
    folder_ = scratch_->path();
    ASSERT_FALSE(folder_.empty());
    console_path_ = folder_ + "/console";
    console_ = platform::OpenToAppend(console_path_);
    ASSERT_GE(console_, 0);
    session_ = std::make_unique<Session>(console_);
  }

  void TearDown() override {
    session_.reset();
    NetlistStream::AllowNamelessForTesting(true);
    test_system::CloseDescriptor(console_);
    // A folder a test made read-only is opened again, so that the whole folder goes.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      if (entry.is_directory()) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    scratch_.reset();
  }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Console() const { return ReadFile(console_path_); }
  /// Empties the console, so that what a case logs is all it holds.
  void ClearConsole() const { fs::resize_file(console_path_, 0); }

  // The names in the folder besides the console, so a stray temporary file shows.
  std::string Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path() != console_path_) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
  }

  int32_t Open(const std::string& command_line, const std::string& output) {
    return session_->InitNetDLL(command_line.c_str(), output.c_str());
  }

  Session& s() { return *session_; }

  std::unique_ptr<test_system::TestFolder> scratch_;
  std::string folder_;
  std::string console_path_;
  int console_ = -1;
  std::unique_ptr<Session> session_;
};

// The two ways the blocks reach the file: each test below runs through both, so that the
// writer thread is held to what the plain way does.
class WriterTest : public SessionTest, public ::testing::WithParamInterface<NetlistStream::Writer> {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    NetlistStream::UseWriterForTesting(GetParam());
  }
  void TearDown() override {
    NetlistStream::UseWriterForTesting(NetlistStream::Writer::kWhereCoresAllow);
    SessionTest::TearDown();
  }

  // Writes texts of every length, a few longer than a block and many that straddle the end of
  // one, `blocks` blocks in all. What was written, and the result of the last write.
  std::pair<std::string, int32_t> WriteBlocks(size_t blocks) {
    std::string written;
    int32_t result = 0;
    for (size_t k = 0; written.size() < blocks * NetlistStream::kBlockSize; ++k) {
      const size_t length = k % 1000 == 999 ? NetlistStream::kBlockSize + k : k % 300;
      const std::string text(length, static_cast<char>('A' + k % 26));
      result = s().WriteString(1, text.c_str());
      written += text;
    }
    return {written, result};
  }
};

}  // namespace quorbel::session_testing
