#include "DesignReader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "FileReading.h"
#include "ReaderTestSupport.h"
#include "TestSystem.h"

namespace quorbel {
namespace {

using testing_support::ReadAndDescribe;
using testing_support::WriteFile;
using test_system::StandardInputAs;

// A KiCad schematic, project or board given in place of its netlist is the mistake a new user
// makes first; the error says what the file is and how to export the netlist from it.
TEST(DesignReaderTest, KiCadFilesThatAreNotNetlistsSayHowToExportOne) {
  const test_system::TestFolder folder("quorbel-design-reader");
  ASSERT_FALSE(folder.path().empty());
  const std::string d = folder.path() + "/";
  const std::string how = " with File > Export > Netlist in KiCad's schematic editor, or with: "
                          "kicad-cli sch export netlist --format kicadxml -o ";
  // A word as the system's command line takes it: in double quotes on Windows, in a POSIX
  // shell's single quotes elsewhere, where a quote inside is closed, escaped and opened again.
  const bool windows = test_system::SystemIsWindows();
  const auto quoted = [windows](const std::string& posix, const std::string& plain) {
    return windows ? "\"" + plain + "\"" : "'" + posix + "'";
  };
  struct Case {
    const char* why;
    std::string name;
    std::string content;
    std::string expected;  // the whole message, or "" when the file reads
  };
  const Case cases[] = {
      {"a schematic", "amp.kicad_sch", "(kicad_sch (version 20231120) (generator \"eeschema\")\n",
       d + "amp.kicad_sch: a KiCad schematic, not a netlist; export a netlist from it" + how + d +
           "amp.xml " + d + "amp.kicad_sch"},
      {"a schematic told by its content, in a name the shell must have quoted", "copy of amp.txt",
       "\xEF\xBB\xBF\n(kicad_sch\n\t(version 20231120)\n",
       d + "copy of amp.txt: a KiCad schematic, not a netlist; export a netlist from it" + how +
           quoted(d + "copy of amp.xml", d + "copy of amp.xml") + " " +
           quoted(d + "copy of amp.txt", d + "copy of amp.txt")},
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
           how + quoted(d + "it'\\''s.xml", d + "it's.xml") + " " +
           quoted(d + "it'\\''s.kicad_sch", d + "it's.kicad_sch")},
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
    if (message.rfind("title:", 0) == 0) message.clear();
    EXPECT_EQ(message, c.expected);
  }
}

// A netlist of `parts` two-pin parts, one net each, in either dialect.
std::string GeneratedNetlist(int parts, bool xml) {
  std::string text = xml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export version=\"E\">\n"
                           "  <design><sheet number=\"1\" name=\"/\"><title_block>"
                           "<title>Piped</title></title_block></sheet></design>\n  <components>\n"
                         : "(export (version \"E\")\n  (design (sheet (number \"1\") (name \"/\")"
                           " (title_block (title \"Piped\"))))\n  (components\n";
  for (int k = 1; k <= parts; ++k) {
    const std::string ref = "R" + std::to_string(k);
    text += xml ? "    <comp ref=\"" + ref + "\"><value>" + std::to_string(k) +
                      "k</value><footprint>R_0603</footprint></comp>\n"
                : "    (comp (ref \"" + ref + "\") (value \"" + std::to_string(k) +
                      "k\") (footprint \"R_0603\"))\n";
  }
  text += xml ? "  </components>\n  <nets>\n" : "  )\n  (nets\n";
  for (int k = 1; k <= parts; ++k) {
    const std::string ref = "R" + std::to_string(k);
    const std::string code = std::to_string(k);
    text += xml ? "    <net code=\"" + code + "\" name=\"/n" + code + "\"><node ref=\"" + ref +
                      "\" pin=\"1\"/><node ref=\"" + ref + "\" pin=\"2\"/></net>\n"
                : "    (net (code \"" + code + "\") (name \"/n" + code + "\") (node (ref \"" + ref +
                      "\") (pin \"1\")) (node (ref \"" + ref + "\") (pin \"2\")))\n";
  }
  return text + (xml ? "  </nets>\n</export>\n" : "  ))\n");
}

// A pipe that a thread fills with `text` and closes, as `cat FILE |` would.
class FilledPipe {
 public:
  explicit FilledPipe(std::string text) {
    EXPECT_TRUE(test_system::MakePipe(ends_));
    writer_ = std::thread([this, text = std::move(text)] {
      for (size_t at = 0; at < text.size();) {
        const int64_t done = test_system::WriteSome(ends_[1], text.data() + at, text.size() - at);
        if (done <= 0) break;  // the reader went away
        at += static_cast<size_t>(done);
      }
      test_system::CloseDescriptor(ends_[1]);
    });
  }
  ~FilledPipe() {
    // A reader that stopped early must not leave the writer waiting.
    test_system::CloseDescriptor(ends_[0]);
    writer_.join();
  }
  FilledPipe(const FilledPipe&) = delete;
  FilledPipe& operator=(const FilledPipe&) = delete;
  int read_end() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
  std::thread writer_;
};

// A design through a pipe, from standard input or from a regular file that standard input had
// begun to read, is read once and in order, and is the design that the file gives; large ones
// too, which a file of theirs would have read in pieces on several threads or ahead.
TEST(DesignReaderTest, APipeOrStandardInputReadsAsTheFileDoes) {
  const test_system::TestFolder folder("quorbel-design-pipe");
  ASSERT_FALSE(folder.path().empty());
  const std::string d = folder.path() + "/";
  struct Case {
    const char* why;
    std::string text;
  };
  const Case cases[] = {
      {"a small S-expression netlist", GeneratedNetlist(3, false)},
      {"a small XML netlist", GeneratedNetlist(3, true)},
      {"an S-expression netlist above the split reading's size", GeneratedNetlist(30000, false)},
      {"an XML netlist above the split reading's size", GeneratedNetlist(60000, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WriteFile(d + "design", c.text);
    WriteFile(d + "skipped", "JUNK!\n" + c.text);
    const std::string expected = ReadAndDescribe(d + "design");
    ASSERT_EQ(expected.rfind("title: [] [] [] [Piped]", 0), 0u) << expected.substr(0, 200);
    {
      SCOPED_TRACE("a pipe by its name, where the system names open pipes");
      FilledPipe pipe(c.text);
      const std::string name = test_system::NameOfDescriptor(pipe.read_end());
      if (!name.empty()) {
        EXPECT_TRUE(ReadAndDescribe(name) == expected);
      }
    }
    {
      SCOPED_TRACE("standard input on a pipe");
      FilledPipe pipe(c.text);
      const StandardInputAs input(pipe.read_end());
      EXPECT_TRUE(ReadAndDescribe("-") == expected);
    }
    {
      SCOPED_TRACE("standard input on a file another program read the first line of");
      const int file = platform::OpenToRead(d + "skipped");
      ASSERT_GE(file, 0);
      char first_line[6];
      ASSERT_EQ(platform::ReadSome(file, first_line, sizeof first_line), 6);
      {
        const StandardInputAs input(file);
        EXPECT_TRUE(ReadAndDescribe("-") == expected);
      }
      platform::CloseFile(file);
    }
  }

  // What is said of standard input names it so; a pipe's own name is as given.
  const std::string cut = GeneratedNetlist(3, false).substr(0, 40);
  {
    FilledPipe pipe(cut);
    const StandardInputAs input(pipe.read_end());
    EXPECT_EQ(ReadAndDescribe("-"), "(standard input):2:19: expected ')' but found end of file");
  }
  {
    FilledPipe pipe(cut);
    const std::string name = test_system::NameOfDescriptor(pipe.read_end());
    if (!name.empty()) {
      EXPECT_EQ(ReadAndDescribe(name), name + ":2:19: expected ')' but found end of file");
    }
  }
  {
    FilledPipe pipe("(kicad_sch (version 20231120))\n");
    const StandardInputAs input(pipe.read_end());
    EXPECT_EQ(ReadAndDescribe("-"),
              "(standard input): a KiCad schematic, not a netlist; export a netlist from it with "
              "File > Export > Netlist in KiCad's schematic editor");
  }
}

}  // namespace
}  // namespace quorbel
