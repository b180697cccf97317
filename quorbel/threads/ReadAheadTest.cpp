#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using testing_support::Describe;
using testing_support::ReadWholeFile;

// Reads `text` with the S-expression reader, on its own thread if `batch_bytes` is not 0: the
// design, or the error message.
std::string ReadText(const std::string& text, size_t batch_bytes) {
  std::string copy = text;  // unescaped in place
  DesignBuilder builder;
  ReadError error;
  if (batch_bytes == 0) {
    error = ReadSexprNetlist(copy, "board.net", builder);
  } else {
    error = ReadAhead(
        [&copy](DesignSink& sink) { return ReadSexprNetlist(copy, "board.net", sink); }, builder,
        batch_bytes);
  }
  if (!error.ok()) return error.Message();
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  return Describe(design, warnings);
}

// A batch for every call, a few calls a batch, and one batch for the whole file; the design or
// the error is the same as when the caller's thread reads the file itself.
TEST(ReadAheadTest, HandsOverEverythingInFileOrder) {
  std::vector<std::string> texts;
  for (const auto& folder :
       {QUORBEL_TESTDATA_DIR, QUORBEL_SESSION_TESTDATA_DIR, KICAD_FIXTURES_DIR}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".net") texts.push_back(ReadWholeFile(entry.path().string()));
    }
  }
  ASSERT_FALSE(texts.empty());
  const std::string whole = texts.front();
  texts.push_back(whole.substr(0, whole.size() / 2));          // cut short
  texts.push_back(whole.substr(0, whole.size() / 2) + "\"");  // an unclosed string
  for (const std::string& text : texts) {
    const std::string expected = ReadText(text, 0);
    for (size_t batch_bytes : {size_t{1}, size_t{200}, size_t{1} << 30}) {
      SCOPED_TRACE(text.substr(0, 60) + "..., batches of " + std::to_string(batch_bytes));
      EXPECT_EQ(expected, ReadText(text, batch_bytes));
    }
  }
}

// A file large enough for the reading to run on a thread of its own reads, or fails, exactly as
// the reader reads it in memory: a sound one is read in pieces, and one cut short, which the
// pieces give up on, read ahead. Long descriptions, which the reader skips, make up its size.
TEST(ReadAheadTest, LargeFilesReadAsInMemory) {
  const std::string description(800, 'd');
  std::string text = "(export (version \"E\")\n  (components\n";
  constexpr int kParts = 42000;
  for (int k = 1; k <= kParts; ++k) {
    text += "    (comp (ref \"R" + std::to_string(k) +
            "\") (value \"4k7\") (footprint \"Resistor_SMD:R_0603\") (tstamps \"" +
            std::to_string(1000000 + k) + "\")\n      (fields (field (name \"Description\") \"" +
            description + "\")))\n";
  }
  text += "  )\n  (nets\n";
  for (int k = 1; k <= kParts; ++k) {
    text += "    (net (code \"" + std::to_string(k) + "\") (name \"/bus/D" + std::to_string(k) +
            "\")\n      (node (ref \"R" + std::to_string(k) + "\") (pin \"1\"))\n      (node (ref \"R" +
            std::to_string(k % kParts + 1) + "\") (pin \"2\") (pintype \"passive\")))\n";
  }
  text += "  ))\n";
  ASSERT_GT(text.size(), size_t{32} << 20);

  const std::string path = testing_support::ScratchPath("large.net");
  struct Case {
    std::string text;
    bool reads;
  };
  const Case cases[] = {{text, true}, {text.substr(0, text.size() - 200) + "(node (ref", false}};
  for (const Case& c : cases) {
    testing_support::WriteFile(path, c.text);
    std::string expected = ReadText(c.text, 0);
    EXPECT_EQ(c.reads, !expected.starts_with("board.net:")) << expected;
    if (!c.reads) expected.replace(0, 9, path);
    EXPECT_EQ(expected, testing_support::ReadAndDescribe(path));
  }
  std::remove(path.c_str());
}

TEST(ReadAheadTest, AFailureOfTheReaderComesOutOnTheCallersThread) {
  DesignBuilder builder;
  auto read = [](DesignSink& sink) -> ReadError {
    for (int k = 0; k < 1000; ++k) sink.BeginNet(k, "/bus/D" + std::to_string(k));
    throw std::bad_alloc();
  };
  EXPECT_THROW(ReadAhead(read, builder, 64), std::bad_alloc);
}

}  // namespace
}  // namespace quorbel
