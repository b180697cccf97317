#include "DesignRecording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel {
namespace {

// Writes down every call it gets, texts with their lengths so that an empty text, a NUL inside a
// text and a cut text all show. A node is one line whether it came alone or in a run; the runs
// are kept apart, in `runs`.
class CallLog final : public DesignSink {
 public:
  void AddSheet(const SheetRecord& sheet) override {
    Line("sheet", {sheet.name, sheet.source, sheet.date, sheet.rev, sheet.title, sheet.company,
                   sheet.comments[0], sheet.comments[1], sheet.comments[2], sheet.comments[3]});
  }
  void AddComponent(const ComponentRecord& c) override {
    Line("component", {c.reference, c.value, c.footprint, c.timestamp, c.lib, c.part});
  }
  void BeginLibPart(std::string_view lib, std::string_view part) override {
    Line("libpart", {lib, part});
  }
  void AddLibPartAlias(std::string_view alias) override { Line("alias", {alias}); }
  void AddLibPin(std::string_view number, std::string_view name, std::string_view type) override {
    Line("libpin", {number, name, type});
  }
  void BeginNet(int64_t code, std::string_view name) override {
    const std::string number = std::to_string(code);
    Line("net", {number, name});
  }
  void AddNode(const NodeRecord& node) override {
    Line("node", {node.reference, node.pin, node.pin_function, node.pin_type});
    runs.push_back(1);
  }
  void AddNodes(const NodeRecord* nodes, size_t count) override {
    for (size_t k = 0; k < count; ++k) {
      Line("node", {nodes[k].reference, nodes[k].pin, nodes[k].pin_function, nodes[k].pin_type});
    }
    runs.push_back(count);
  }

  std::string text;
  std::vector<size_t> runs;

 private:
  void Line(const char* call, std::initializer_list<std::string_view> texts) {
    text += call;
    for (std::string_view t : texts) {
      text += " " + std::to_string(t.size()) + ":";
      text.append(t);
    }
    text += "\n";
  }
};

// Feeds every kind of call, with texts at the edges of their encoding, to `sink`.
void Feed(DesignSink& sink, size_t nodes_in_last_net) {
  const std::string long_text(70000, 'L');  // beyond the first buffer of 64 KiB, too
  const std::string with_nul("a\0b", 3);
  const std::string edge254(254, 'x'), edge255(255, 'y'), edge256(256, 'z');
  SheetRecord sheet;
  sheet.name = "/";
  sheet.title = long_text;
  sheet.comments = {"c1", "", with_nul, edge255};
  sink.AddSheet(sheet);
  sink.AddComponent({"R1", "10k", "", "5E1A", "Device", "R"});
  sink.AddComponent({edge254, edge255, edge256, "", "", ""});
  sink.BeginLibPart("Device", "R");
  sink.AddLibPartAlias("R_Small");
  sink.AddLibPartAlias("");
  sink.AddLibPin("1", "~", "passive");
  sink.AddLibPin(long_text, with_nul, "");
  sink.BeginNet(INT64_MIN, "");
  sink.AddNode({"R1", "1", "", ""});
  sink.AddNode({"R1", "2", "PA0", "bidirectional"});
  sink.BeginNet(-1, "/sheet/DATA");
  const NodeRecord run[] = {{"U1", "1", "", ""}, {"U1", edge255, with_nul, ""}, {"", "", "", ""}};
  sink.AddNodes(run, 3);
  sink.AddNode({"U1", "4", "", ""});
  sink.BeginNet(INT64_MAX, "GND");
  std::vector<std::string> references;
  for (size_t k = 0; k < nodes_in_last_net; ++k) references.push_back("C" + std::to_string(k));
  std::vector<NodeRecord> many;
  for (const std::string& reference : references) many.push_back({reference, "1", "", "power_in"});
  sink.AddNodes(many.data(), many.size());
}

// What a reader hands to a recording reaches the sink it is replayed into as the same calls in
// the same order, with every text as it was; consecutive nodes go as one run of at most 4096.
TEST(DesignRecordingTest, ReplaysEveryCallAsItWasMade) {
  CallLog direct;
  Feed(direct, 10000);
  DesignRecording recording;
  EXPECT_TRUE(recording.empty());
  Feed(recording, 10000);
  EXPECT_FALSE(recording.empty());
  CallLog replayed;
  recording.ReplayInto(replayed);
  EXPECT_EQ(direct.text, replayed.text);
  EXPECT_EQ((std::vector<size_t>{2, 4, 4096, 4096, 1808}), replayed.runs);

  // Replayed twice, and after Clear over the same memory, a recording gives the same again.
  CallLog again;
  recording.ReplayInto(again);
  EXPECT_EQ(direct.text, again.text);
  recording.Clear();
  EXPECT_TRUE(recording.empty());
  CallLog cleared;
  recording.ReplayInto(cleared);
  EXPECT_EQ("", cleared.text);
  Feed(recording, 3);
  CallLog small;
  Feed(small, 3);
  CallLog refilled;
  recording.ReplayInto(refilled);
  EXPECT_EQ(small.text, refilled.text);
}

}  // namespace
}  // namespace quorbel
