// The reading of the command line before any dialog shows, and the check of the design file.
#include "ProgramOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandLineText.h"
#include "RunProgram.h"

namespace {

// One line for what the options say, so that a case compares all of it at once; the
// library's arguments as the command-line text the library gets.
std::string Describe(const ProgramOptions& options) {
  std::string out;
  switch (options.action) {
    case ProgramOptions::Action::kRun: out = "run"; break;
    case ProgramOptions::Action::kHelp: out = "help"; break;
    case ProgramOptions::Action::kVersion: out = "version"; break;
    case ProgramOptions::Action::kUsageError: return "usage: " + options.error;
  }
  if (options.output) out += " output=[" + *options.output + "]";
  if (options.sort_nets) out += " sort";
  if (options.omit_grid_array_pins) out += " omit";
  if (options.action == ProgramOptions::Action::kRun) {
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
  const Case cases[] = {
      {"a design alone", {"board.net"}, "run design=[board.net] library=[board.net]"},
      {"the output and the run options are not handed on",
       {"-o", "out.wir", "--sort-nets", "--omit-grid-array-pins", "board.net"},
       "run output=[out.wir] sort omit design=[board.net] library=[board.net]"},
      {"the output in its other forms; the last one counts",
       {"--output", "a.wir", "--output=b.wir", "-oc d.wir", "board.net"},
       "run output=[c d.wir] design=[board.net] library=[board.net]"},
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
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Describe(ReadProgramOptions(c.args, true)), c.expected);
  }
}

TEST(ProgramOptions, OnlyCorvaneTakesTheRunOptions) {
  for (const char* option : {"--sort-nets", "--omit-grid-array-pins"}) {
    SCOPED_TRACE(option);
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
    bool design_missing, output_given;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProgramOptions options = ReadProgramOptions(c.args, true);
    EXPECT_EQ(options.design_missing, c.design_missing);
    EXPECT_EQ(options.output_given, c.output_given);
    if (c.design_missing) {
      EXPECT_EQ(options.action, ProgramOptions::Action::kUsageError);
      EXPECT_EQ(options.error, "no design file named");
    }
  }
}

TEST(CheckDesignFile, AcceptsOnlyARegularFileThatOpens) {
  testing_support::TempDir dir;
  const std::string d = dir.path() + "/";
  testing_support::WriteFile(d + "board.net", "(export)\n");
  testing_support::WriteFile(d + "locked.net", "(export)\n");
  chmod((d + "locked.net").c_str(), 0);
  ASSERT_EQ(mkfifo((d + "pipe.net").c_str(), 0600), 0);
  ASSERT_EQ(symlink("board.net", (d + "link.net").c_str()), 0);
  struct Case {
    std::string design;
    std::string expected;
  };
  const Case cases[] = {
      {d + "board.net", ""},
      {d + "link.net", ""},
      {d + "missing.net", d + "missing.net: cannot read: No such file or directory"},
      {d + "board.net/x.net", d + "board.net/x.net: cannot read: Not a directory"},
      {dir.path(), dir.path() + ": cannot read: Is a directory"},
      // Opening a FIFO would wait for a writer, so it is refused without being opened.
      {d + "pipe.net", d + "pipe.net: cannot read: it is not a regular file"},
      {"/dev/null", "/dev/null: cannot read: it is not a regular file"},
      {d + "locked.net", geteuid() == 0 ? "" : d + "locked.net: cannot read: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    EXPECT_EQ(CheckDesignFile(c.design), c.expected);
  }
}

}  // namespace
