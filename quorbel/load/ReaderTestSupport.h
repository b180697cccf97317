#pragma once

// Helpers shared by the reader tests: files in a scratch folder and a one-string picture of a
// built design, so that a test compares a whole design in one assertion.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Design.h"
#include "DesignBuilder.h"
#include "DesignReader.h"
#include "SexprReader.h"
#include "XmlReader.h"

namespace quorbel::testing_support {

/// A path in the scratch folder that no other test process uses, since CTest may run the
/// tests of this binary side by side.
inline std::string ScratchPath(const std::string& name) {
  // Drawn once per process: the same name gives the same path within a test binary's run.
  static const std::string process = std::to_string(std::random_device{}());
  return ::testing::TempDir() + "/quorbel-readers-" + process + "-" + name;
}

inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// One line for the title block, one per net with its pins, one per part with its pins, then the
/// builder's warnings.
inline std::string Describe(const Design& design, const std::vector<std::string>& warnings) {
  std::string out = "title:";
  for (const TextRef text : design.title) out += " [" + std::string(design.Text(text)) + "]";
  out += "\n";
  for (const Net& net : design.nets) {
    out += "net " + std::to_string(net.code) + " " + net.kind + " [" +
           std::string(design.Text(net.name)) + "]:";
    for (uint32_t k = 0; k < net.node_count; ++k) {
      const Pin& pin = design.pins[design.net_nodes[net.first_node + k]];
      out += " " + std::string(design.Text(design.parts[pin.part].reference)) + "." +
             std::string(design.Number(pin)) + "(" + std::string(design.Text(pin.name)) + "," +
             std::to_string(pin.type) + ")";
    }
    out += "\n";
  }
  for (const Part& part : design.parts) {
    out += "part " + std::string(design.Text(part.reference)) + " [" +
           std::string(design.Text(part.value)) + "] [" + std::string(design.Text(part.footprint)) +
           "] " + std::string(design.Text(part.timestamp)) + ":";
    for (uint32_t k = 0; k < part.pin_count; ++k) {
      out += " " + std::string(design.Number(design.pins[design.part_pins[part.first_pin + k]]));
    }
    out += "\n";
  }
  for (const std::string& warning : warnings) out += warning + "\n";
  return out;
}

/// Reads `path` and describes the design, or gives the error message.
inline std::string ReadAndDescribe(const std::string& path) {
  DesignBuilder builder;
  ReadError error = ReadDesign(path, builder);
  if (!error.ok()) return error.Message();
  std::vector<std::string> warnings;
  Design design = builder.Finish(warnings);
  return Describe(design, warnings);
}

/// Writes `content` to a scratch file and reads it: the error message with the file named
/// "board.net", or "" when it reads.
inline std::string ReadContent(std::string_view content) {
  const std::string path = ScratchPath("board.net");
  WriteFile(path, content);
  DesignBuilder builder;
  ReadError error = ReadDesign(path, builder);
  std::remove(path.c_str());
  if (error.ok()) return "";
  std::string message = error.Message();
  if (message.compare(0, path.size(), path) == 0) message.replace(0, path.size(), "board.net");
  return message;
}

/// Reads `text` in memory with the reader its first byte calls for.
inline ReadError ReadInMemory(std::string text) {
  DesignBuilder builder;
  if (!text.empty() && text[0] == '<') {
    XmlReader reader("prefix", builder);
    reader.Parse(text, true);
    return reader.error();
  }
  return ReadSexprNetlist(text, "prefix", builder);
}

/// Every proper prefix of the file at `path` must fail with a located error, except a prefix
/// that already holds the whole netlist and lacks only trailing blanks. The error must hold
/// `says` where it is not empty.
inline void ExpectEveryPrefixFailsCleanly(const std::string& path, std::string_view says = {}) {
  const std::string whole = ReadWholeFile(path);
  ASSERT_FALSE(whole.empty()) << path;
  const size_t complete = whole.find_last_not_of(" \t\r\n") + 1;
  for (size_t length = 1; length < whole.size(); ++length) {
    ReadError error = ReadInMemory(whole.substr(0, length));
    if (length >= complete) {
      EXPECT_TRUE(error.ok()) << "prefix of " << length << " bytes: " << error.Message();
      continue;
    }
    EXPECT_FALSE(error.ok()) << "prefix of " << length << " bytes read without error";
    EXPECT_GT(error.line, 0) << "prefix of " << length << " bytes: " << error.Message();
    EXPECT_NE(error.what.find(says), std::string::npos)
        << "prefix of " << length << " bytes: " << error.Message();
    if (::testing::Test::HasFailure()) return;  // one broken prefix tells enough
  }
}

}  // namespace quorbel::testing_support
