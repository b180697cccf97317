// The reading of the command line before any dialog shows, and the check of the design file.
#include "ProgramOptions.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLineText.h"
#include "FileReading.h"
#include "TestSystem.h"

namespace {

// One line for what the options say, so that a case compares all of it at once; the
// library's arguments as the command-line text the library gets.
std::string Describe(const ProgramOptions& options) {
  std::string out;
  switch (options.action) {
    case ProgramOptions::Action::kRun: out = "run"; break;
    case ProgramOptions::Action::kHelp: out = "help"; break;
    case ProgramOptions::Action::kVersion: out = "version"; break;
    // A usage error returns at once with its text alone, so whatever the line set before the fault
    // is not compared here. The fields design_missing and output_given have a table of their own
    // further down.
    case ProgramOptions::Action::kUsageError: return "usage: " + options.error;
  }
  // The brackets keep an absent output apart from an empty one and make blanks in the name
  // visible: the single argument "-oc d.wir" comes out as output=[c d.wir].
  if (options.output) out += " output=[" + *options.output + "]";
  if (options.sort_nets) out += " sort";
  if (options.omit_grid_array_pins) out += " omit";
  // Design and library arguments count only for a run, so "board.net --log x.log -h" is expected
  // as plain "help", with no trace of the design or the log.
  if (options.action == ProgramOptions::Action::kRun) {
    // CommandLineText takes no argument and gives back what SetCommandLine stored, so the store
    // must come first or the text would not belong to this case. The joined text also shows where
    // words end: the one argument holding "my log.txt" appears in quotes, which two separate words
    // would not.
    SetCommandLine(options.library_arguments);
    out += " design=[" + options.design + "] library=[" + CommandLineText() + "]";
  }
  return out;
}

TEST(ProgramOptions, ReadsTheProgramsOwnOptionsAndHandsOnTheLibrarys) {
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::string expected;
  };
  // An option that needs a value takes the next word whatever it looks like, which is why
  // "--output --help" names a file and shows no help. When -o is repeated, the last one replaces
  // the others, and the clash between --project and standard output is judged on that last one:
  // "-o - -o out.wir" runs, while "-o -" alone with --project is a fault. A "--" reaches the
  // library only before a design that starts with a dash and is more than "-" itself.
  const Case cases[] = {
      {"a design alone", {"board.net"}, "run design=[board.net] library=[board.net]"},
      {"the output and the run options are not handed on",
       {"-o", "out.wir", "--sort-nets", "--omit-grid-array-pins", "board.net"},
       "run output=[out.wir] sort omit design=[board.net] library=[board.net]"},
      {"the output in its other forms; the last one counts",
       {"--output", "a.wir", "--output=b.wir", "-oc d.wir", "board.net"},
       "run output=[c d.wir] design=[board.net] library=[board.net]"},
      {"a name of one letter stuck to -o", {"-oa", "board.net"},
       "run output=[a] design=[board.net] library=[board.net]"},
      {"--log= and --project= go on as two words, in the order given",
       {"board.net", "--project=p.lst", "--log=my log.txt", "--log", "x.log"},
       "run design=[board.net] library=[board.net --project p.lst --log \"my log.txt\" --log "
       "x.log]"},
      {"a value may begin with a dash or hold an equals sign",
       {"--log", "-weird=.log", "--output", "--help", "board.net"},
       "run output=[--help] design=[board.net] library=[--log -weird=.log board.net]"},
      {"-- ends the options and goes on where the library needs it",
       {"--log", "x.log", "--", "-board.net"},
       "run design=[-board.net] library=[--log x.log -- -board.net]"},
      {"-- goes on only where it is needed", {"--", "board.net"},
       "run design=[board.net] library=[board.net]"},
      {"a lone dash is a design", {"-"}, "run design=[-] library=[-]"},
      {"and stays one after --", {"--", "-"}, "run design=[-] library=[-]"},
      {"-o - is standard output, in every form", {"-o", "-", "--output=-", "-o-", "-"},
       "run output=[-] design=[-] library=[-]"},
      {"a file named - is ./-", {"--log", "./-", "--project", "./-", "-o", "./-", "b.net"},
       "run output=[./-] design=[b.net] library=[--log ./- --project ./- b.net]"},
      {"the log is no standard stream", {"--log", "-", "board.net"},
       "usage: option '--log' needs a file name, not '-' (./- names a file so called)"},
      {"nor is the project list", {"--project=-", "board.net"},
       "usage: option '--project' needs a file name, not '-' (./- names a file so called)"},
      {"standard output has no path for the project list, in either order",
       {"-o", "-", "board.net", "--project", "p.lst"},
       "usage: option '--project' needs an output file, not standard output"},
      {"the output named last counts", {"--project", "p.lst", "-o", "-", "-o", "out.wir", "b.net"},
       "run output=[out.wir] design=[b.net] library=[--project p.lst b.net]"},
      {"--help wins wherever it stands", {"board.net", "--log", "x.log", "-h"}, "help"},
      {"also after a fault", {"--bogus", "a.net", "b.net", "--help"}, "help"},
      {"the first of --help and --version wins", {"-V", "--help"}, "version"},
      {"after -- it is a design", {"--", "--help"},
       "run design=[--help] library=[-- --help]"},
      {"unknown long option", {"--bogus", "board.net"}, "usage: unknown option '--bogus'"},
      {"unknown option with a value", {"--sort=yes", "board.net"},
       "usage: unknown option '--sort=yes'"},
      {"unknown short option", {"-x", "board.net"}, "usage: unknown option '-x'"},
      {"short options do not bundle", {"-hV"}, "usage: unknown option '-hV'"},
      {"no design", {}, "usage: no design file named"},
      {"options but no design", {"--log", "x.log", "-o", "out.wir"},
       "usage: no design file named"},
      {"two designs", {"a.net", "b.net"}, "usage: more than one design file: 'a.net' and 'b.net'"},
      {"two designs after --", {"--", "a.net", "-b.net"},
       "usage: more than one design file: 'a.net' and '-b.net'"},
      {"an option without its value", {"board.net", "--log"},
       "usage: option '--log' needs a file name"},
      {"-o without its value", {"board.net", "-o"}, "usage: option '-o' needs a file name"},
      {"an empty value names no file", {"--project=", "board.net"},
       "usage: option '--project' needs a file name"},
      {"an empty output names no file", {"-o", "", "board.net"},
       "usage: option '-o' needs a file name"},
      {"a flag takes no value", {"--sort-nets=1", "board.net"},
       "usage: option '--sort-nets' takes no value"},
      {"only the first fault is told", {"--bogus", "a.net", "b.net"},
       "usage: unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    // Every row fails at the same EXPECT line, so the trace is what tells which command line went
    // wrong.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Describe(ReadProgramOptions(c.args, true)), c.expected);
  }
}

// With run_options false the two options are as unknown as any other word with dashes, and the
// fault stands although a good design follows. The last check makes sure that the same program
// still takes -o.
TEST(ProgramOptions, OnlyCorvaneTakesTheRunOptions) {
  for (const char* option : {"--sort-nets", "--omit-grid-array-pins"}) {
    SCOPED_TRACE(option);
    // The first literal has to be a std::string, because adding the char pointer `option` to a
    // bare literal does not compile.
    EXPECT_EQ(Describe(ReadProgramOptions({option, "board.net"}, false)),
              std::string("usage: unknown option '") + option + "'");
  }
  EXPECT_EQ(Describe(ReadProgramOptions({"-o", "x.net", "board.net"}, false)),
            "run output=[x.net] design=[board.net] library=[board.net]");
}

// What a program started from the desktop may still do with a line it cannot run: ask for
// the design only when that is all the line lacks, and show nothing when --output makes it a
// batch run, whether or not its value is there.
TEST(ProgramOptions, TellsAMissingDesignAndABatchRunApart) {
  struct Case {
    const char* why;
    std::vector<std::string> args;
    // The two flags are independent, and the rows below cover all four pairs of them.
    bool design_missing, output_given;
  };
  // A missing design is reported only when nothing else is wrong. "--log" alone lacks both a value
  // and a design, but the missing value is the fault told, so design_missing stays false. The same
  // holds for "-o - --project p.lst", where the clash comes before the missing design.
  // output_given follows the mere presence of the option, so "--output" without a value sets it
  // too.
  const Case cases[] = {
      {"nothing at all", {}, true, false},
      {"the run options alone", {"--sort-nets", "--log", "x.log"}, true, false},
      {"an output but no design", {"-o", "out.wir"}, true, true},
      {"an output in its other forms", {"--output=out.wir"}, true, true},
      {"an output without its value", {"--output"}, false, true},
      {"an empty output", {"-o", "", "board.net"}, false, true},
      {"a fault before the missing design", {"--bogus"}, false, false},
      {"a fault after it", {"--log"}, false, false},
      {"a design", {"board.net"}, false, false},
      {"two designs", {"a.net", "b.net"}, false, false},
      {"-- and nothing after it", {"--"}, true, false},
      {"standard output and a project list", {"-o", "-", "--project", "p.lst"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProgramOptions options = ReadProgramOptions(c.args, true);
    EXPECT_EQ(options.design_missing, c.design_missing);
    EXPECT_EQ(options.output_given, c.output_given);
    // The table decides whether these checks run, not the result, so a wrong design_missing cannot
    // skip them.
    if (c.design_missing) {
      EXPECT_EQ(options.action, ProgramOptions::Action::kUsageError);
      EXPECT_EQ(options.error, "no design file named");
    }
  }
}

// The design file as every system has it: what opens is taken, what does not is named with the
// system's reason, in the words a POSIX system uses.
TEST(CheckDesignFile, TakesAFileThatOpensAndNamesOneThatDoesNot) {
  const test_system::TestFolder dir("netlister-design-check");
  // An empty path must stop the test here: `d` would become "/" and the file would be written to
  // the root folder.
  ASSERT_FALSE(dir.path().empty());
  const std::string d = dir.path() + "/";
  test_system::WriteFile(d + "board.net", "(export)\n");
  struct Case {
    std::string design;
    std::string expected;
  };
  // A missing folder on the way gives the same reason as a missing file. The folder row matters
  // because a POSIX open for reading succeeds on a folder, so a check that merely opened the name
  // would accept it.
  const Case cases[] = {
      {d + "board.net", ""},
      {d + "missing.net", d + "missing.net: cannot read: No such file or directory"},
      {d + "none/board.net", d + "none/board.net: cannot read: No such file or directory"},
      {dir.path(), dir.path() + ": cannot read: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    EXPECT_EQ(CheckDesignFile(c.design), c.expected);
  }
}

// "-" is standard input, which is taken on a file or a pipe and refused where there is none.
TEST(CheckDesignFile, TakesStandardInputOnAFileOrAPipe) {
  const test_system::TestFolder dir("netlister-design-input");
  ASSERT_FALSE(dir.path().empty());
  test_system::WriteFile(dir.File("board.net"), "(export)\n");
  // This one descriptor serves both the table and the name checks after it, so it stays open until
  // the end of the test.
  const int file = platform::OpenToRead(dir.File("board.net"));
  ASSERT_GE(file, 0);
  int pipe_ends[2] = {-1, -1};
  ASSERT_TRUE(test_system::MakePipe(pipe_ends));
  struct Case {
    const char* why;
    int fd;
    std::string expected;
  };
  // The fault names "(standard input)" and not the "-" that was passed in. Nothing is ever written
  // to the pipe and its other end stays open, so a check that tried to read from it would wait for
  // data instead of returning.
  const Case cases[] = {
      {"a file", file, ""},
      {"a pipe", pipe_ends[0], ""},
      {"closed", -1, "(standard input): cannot read: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The object needs a name: an unnamed temporary would be destroyed at the end of its own
    // statement, before CheckDesignFile runs.
    const test_system::StandardInputAs input(c.fd);
    EXPECT_EQ(CheckDesignFile("-"), c.expected);
  }
  // Standard input by the names of its file: a hard link too, and the other case of its
  // letters where the file system's names are case-blind, as Windows' are.
  test_system::WriteFile(dir.File("other.net"), "(export)\n");
  // The link gives one file two names, so comparing paths would miss it. other.net holds the same
  // bytes as board.net, so comparing contents would wrongly match it. Only the identity of the
  // file passes both checks.
  std::filesystem::create_hard_link(dir.File("board.net"), dir.File("linked.net"));
  // Only the lower-case name was created, so the upper-case one exists just where the file system
  // ignores case. The answer is then what the check of BOARD.NET below expects, true or false.
  const bool case_blind = std::filesystem::exists(dir.File("BOARD.NET"));
  {
    const test_system::StandardInputAs input(file);
    EXPECT_TRUE(DesignIsStandardInput("-"));
    EXPECT_TRUE(DesignIsStandardInput(dir.File("board.net")));
    EXPECT_TRUE(DesignIsStandardInput(dir.File("linked.net")));
    EXPECT_EQ(case_blind, DesignIsStandardInput(dir.File("BOARD.NET")));
    EXPECT_FALSE(DesignIsStandardInput(dir.File("other.net")));
    // A name that leads to no file has to give a plain false, not an exception or a match.
    EXPECT_FALSE(DesignIsStandardInput(dir.File("missing.net")));
  }
  // The block above has ended, so the object that put `file` in place of standard input is gone
  // before the descriptor is closed.
  platform::CloseFile(file);
  test_system::CloseDescriptor(pipe_ends[0]);
  test_system::CloseDescriptor(pipe_ends[1]);
}

}  // namespace
