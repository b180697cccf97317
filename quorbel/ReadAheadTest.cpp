#include "ReadAhead.h"

#include <gtest/gtest.h>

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
  for (const auto& folder : {QUORBEL_TESTDATA_DIR, KICAD_FIXTURES_DIR}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".net") texts.push_back(ReadWholeFile(entry.path()));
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
