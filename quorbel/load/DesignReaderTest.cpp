/*
 * Writes small files into a scratch folder of its own, reads each through ReadAndDescribe and
 * compares the whole message, so a change of wording in DesignReader.cpp must be repeated here.
 * The table covers files told by their content, files told by their name, and near misses that
 * must get the ordinary errors or read.
 */
#include "DesignReader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ReaderTestSupport.h"

namespace quorbel {
namespace {

using testing_support::ReadAndDescribe;
using testing_support::WriteFile;

// A KiCad schematic, project or board given in place of its netlist is the mistake a new user
// makes first; the error says what the file is and how to export the netlist from it.
TEST(DesignReaderTest, KiCadFilesThatAreNotNetlistsSayHowToExportOne) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and holds the real
  // folder name afterwards.
  std::string folder = ::testing::TempDir() + "/quorbel-design-reader-XXXXXX";
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string d = folder + "/";
  const std::string how = " with File > Export > Netlist in KiCad's schematic editor, or with: "
                          "kicad-cli sch export netlist --format kicadxml -o ";
  struct Case {
    const char* why;
    std::string name;
    std::string content;
    std::string expected;  // the whole message, or "" when the file reads
  };
  // Expected commands follow ShellWord: a name with a space is put in single quotes, and a quote
  // inside closes them, adds an escaped quote and opens them again, so it's.xml ends up as
  // it'\''s.xml between quotes.
  const Case cases[] = {
      {"a schematic", "amp.kicad_sch", "(kicad_sch (version 20231120) (generator \"eeschema\")\n",
       d + "amp.kicad_sch: a KiCad schematic, not a netlist; export a netlist from it" + how + d +
           "amp.xml " + d + "amp.kicad_sch"},
      {"a schematic told by its content, in a name the shell must have quoted", "copy of amp.txt",
       "\xEF\xBB\xBF\n(kicad_sch\n\t(version 20231120)\n",
       d + "copy of amp.txt: a KiCad schematic, not a netlist; export a netlist from it" + how +
           "'" + d + "copy of amp.xml' '" + d + "copy of amp.txt'"},
      {"a schematic of KiCad 5", "amp.sch", "EESchema Schematic File Version 4\nLIBS:power\n",
       d + "amp.sch: a KiCad schematic, not a netlist; export a netlist from it" + how + d +
           "amp.xml " + d + "amp.sch"},
      {"a project names its schematic", "amp.kicad_pro", "{\n  \"board\": {}\n}\n",
       d + "amp.kicad_pro: a KiCad project, not a netlist; export a netlist from its schematic" +
           how + d + "amp.xml " + d + "amp.kicad_sch"},
      {"a board names its schematic", "amp.kicad_pcb", "(kicad_pcb (version 20221018))\n",
       d + "amp.kicad_pcb: a KiCad board, not a netlist; export a netlist from its schematic" +
           how + d + "amp.xml " + d + "amp.kicad_sch"},
      {"a quote in the name", "it's.kicad_pro", "{}\n",
       d + "it's.kicad_pro: a KiCad project, not a netlist; export a netlist from its schematic" +
           how + "'" + d + "it'\\''s.xml' '" + d + "it'\\''s.kicad_sch'"},
      {"the content decides: a netlist named like a schematic reads", "old.sch",
       "(export (version \"D\"))\n", ""},
      {"a list that only begins like a schematic's", "x.net", "(kicad_schematic)\n",
       d + "x.net:1:1: not a KiCad netlist (expected '(export')"},
      {"an empty schematic is an empty file", "empty.kicad_sch", "\n",
       d + "empty.kicad_sch: the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile(d + c.name, c.content);
    std::string message = ReadAndDescribe(d + c.name);
    // A file that reads comes back as a description starting with "title:", which is emptied to
    // match the "" in the table; an error starts with the path instead.
    if (message.rfind("title:", 0) == 0) message.clear();
    EXPECT_EQ(message, c.expected);
  }
  // A mismatch above does not end the test, so the folder is removed then too.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorbel
