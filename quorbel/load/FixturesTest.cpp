#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Design.h"
#include "DesignBuilder.h"
#include "DesignReader.h"

namespace quorbel {
namespace {

// Real netlists from KiCad 5 to 10, listed with their counts in a manifest beside them.
TEST(FixturesTest, EveryRealNetlistLoadsWithItsCounts) {
  const std::string folder = KICAD_FIXTURES_DIR;
  std::ifstream manifest(folder + "/MANIFEST.tsv");
  if (!manifest) GTEST_SKIP() << "no netlists at " << folder;

  std::string line;
  std::getline(manifest, line);
  std::vector<std::string> columns;
  for (std::istringstream header(line); std::getline(header, line, '\t');) columns.push_back(line);
  auto column = [&columns](const std::string& name) {
    for (size_t k = 0; k < columns.size(); ++k) {
      if (columns[k] == name) return k;
    }
    ADD_FAILURE() << "the manifest has no column " << name;
    return size_t{0};
  };
  const size_t file = column("file"), components = column("components"), nets = column("nets"),
               nodes = column("nodes");

  int netlists = 0;
  while (std::getline(manifest, line)) {
    if (line.empty()) continue;
    std::vector<std::string> fields;
    for (std::istringstream row(line); std::getline(row, line, '\t');) fields.push_back(line);
    ASSERT_EQ(columns.size(), fields.size()) << line;
    SCOPED_TRACE(fields[file]);
    ++netlists;

    DesignBuilder builder;
    ReadError error = ReadDesign(folder + "/" + fields[file], builder);
    ASSERT_TRUE(error.ok()) << error.Message();
    std::vector<std::string> warnings;
    Design design = builder.Finish(warnings);
    // "nodes" counts the node entries of all nets, which is one pin per entry here since no
    // netlist lists a pin twice in one net.
    EXPECT_EQ(fields[components] + " components, " + fields[nets] + " nets, " + fields[nodes] +
                  " nodes",
              std::to_string(design.parts.size()) + " components, " +
                  std::to_string(design.nets.size()) + " nets, " +
                  std::to_string(design.net_nodes.size()) + " nodes");
    for (const std::string& warning : warnings) ADD_FAILURE() << warning;
  }
  EXPECT_GT(netlists, 0);
}

}  // namespace
}  // namespace quorbel
