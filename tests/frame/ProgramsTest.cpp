// The real programs with the real library, run from a terminal without a display (an empty
// environment) and with the output named on the command line as KiCad's netlist dialog runs
// them; ProgramsPosixTest.cpp has the runs that only POSIX systems can make.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramRuns.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::kHomeVariable;
using testing_support::kOnWindows;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunProgramOnOnePipe;
using testing_support::RunProgramWithoutInput;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace program_runs;

TEST(Programs, AnswerHelpAndVersionWhereverTheyStand) {
  struct Program {
    const char* path;
    const char* name;
  };
  for (const Program& p : {Program{CORVANE_PROGRAM, "corvane"},
                           Program{DRAVELNET_PROGRAM, "dravelnet"}}) {
    SCOPED_TRACE(p.name);
    const bool corvane = std::string(p.name) == "corvane";
    const RunResult help = RunProgram(p.path, {"--help"}, "");
    EXPECT_EQ(help.out.substr(0, help.out.find(' ', 7)), std::string("Usage: ") + p.name);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.exit_status, 0);
    // Every option is named, each program's own; corvane says which parts are grid-array
    // parts; the KiCad plugin line names the program where it is.
    std::vector<std::string> named = {"-o, --output FILE", "--log FILE", "--project FILE",
                                      "-h, --help", "-V, --version", "      --  ",
                                      "-o - writes to standard output, and a\nDESIGN of - is "
                                      "read from standard input."};
    if (corvane) {
      named.insert(named.end(),
                   {"--sort-nets", "--omit-grid-array-pins",
                    "Grid-array parts are parts whose pin numbers hold a character other than a "
                    "digit,\nsuch as A1 or B12"});
    }
    // On Windows in double quotes, as its command line and KiCad's generator line there read
    // a word, and with the folders parted by backslashes.
    const std::string program_path = testing_support::Utf8Of(
        kOnWindows ? fs::canonical(p.path).make_preferred() : fs::canonical(p.path));
    named.push_back((kOnWindows ? "\"" + program_path + "\"" : program_path) +
                    " --output \"%O\" \"%I\"\n");
    for (const std::string& text : named) {
      EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    if (!corvane) {
      EXPECT_EQ(help.out.find("--sort-nets"), std::string::npos);
    }

    const RunResult version = RunProgram(p.path, {"--version"}, "");
    EXPECT_EQ(version.out, std::string(p.name) + " " + PROJECT_VERSION_TEXT + "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.exit_status, 0);

    // The short forms, and the long ones anywhere on the line, a usage error beside them
    // included. The first of the two wins.
    struct Case {
      std::vector<std::string> args;
      const RunResult& expected;
    };
    const Case cases[] = {
        {{"-h"}, help},
        {{kTiny, "--log", "run.log", "--help"}, help},
        {{"--bogus", "a.net", "b.net", "--help"}, help},
        {{"--help", "-V"}, help},
        {{"-V"}, version},
        {{"--version", "--help"}, version},
        {{"-o", "out.wir", kTiny, "--version"}, version},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
      TempDir dir;
      const RunResult run = RunProgram(p.path, c.args, "out.wir\nn\nn\n", dir.path());
      EXPECT_EQ(run.out, c.expected.out);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
    }
  }
  // After "--" it is a design's name like any other.
  TempDir dir;
  const RunResult design =
      RunProgram(CORVANE_PROGRAM, {"--", "--help"}, "out.wir\nn\nn\n", dir.path());
  EXPECT_EQ(design.out, "");
  EXPECT_EQ(design.err, "ERROR: --help: cannot read: No such file or directory\n");
  EXPECT_EQ(design.exit_status, 1);
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
}

// A mistyped command line is told at once, before any question and without reading the
// answers a script may have piped in.
TEST(Programs, UsageErrorsAreToldBeforeAnyQuestion) {
  struct Case {
    const char* why;
    bool dravelnet;
    std::vector<std::string> args;
    std::string fault;
  };
  const Case cases[] = {
      {"an unknown option", false, {"--bogus", kTiny}, "unknown option '--bogus'"},
      {"an unknown short option", true, {"-x", kTiny}, "unknown option '-x'"},
      {"no design", false, {}, "no design file named"},
      {"options but no design", true, {"--log", "run.log", "-o", "out.net"},
       "no design file named"},
      {"two designs", false, {kTiny, "b.net"},
       "more than one design file: '" + kTiny + "' and 'b.net'"},
      {"--log without its file name", false, {kTiny, "--log"},
       "option '--log' needs a file name"},
      {"--project without its file name", true, {kTiny, "--project"},
       "option '--project' needs a file name"},
      {"-o without its file name", false, {kTiny, "-o"}, "option '-o' needs a file name"},
      {"an empty output name", true, {"--output=", kTiny}, "option '--output' needs a file name"},
      {"an empty log name", false, {"--log=", kTiny}, "option '--log' needs a file name"},
      {"a flag with a value", false, {"--sort-nets=yes", kTiny},
       "option '--sort-nets' takes no value"},
      {"dravelnet has no run options", true, {"--sort-nets", kTiny},
       "unknown option '--sort-nets'"},
      {"nor the other one", true, {"-o", "out.net", "--omit-grid-array-pins", kTiny},
       "unknown option '--omit-grid-array-pins'"},
      // "-" is standard output for -o alone, and the questions cannot share standard input with
      // the design.
      {"the log to standard output", false, {"--log", "-", "-o", "out.wir", kTiny},
       "option '--log' needs a file name, not '-' (./- names a file so called)"},
      {"a project list on standard input", true, {"--project=-", kTiny},
       "option '--project' needs a file name, not '-' (./- names a file so called)"},
      {"a project list cannot list standard output", false,
       {"--project", "p.lst", "-o", "-", kTiny},
       "option '--project' needs an output file, not standard output"},
      {"the design and the answers both on standard input", false, {"-"},
       "the design is read from standard input, where the questions would read their answers; "
       "name the output with -o FILE"},
      {"standard input under another name", true, {"/dev/stdin"},
       "the design is read from standard input, where the questions would read their answers; "
       "name the output with -o FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (kOnWindows && !c.args.empty() && c.args.front().starts_with("/dev/")) {
      continue;  // Windows has no /dev
    }
    const char* name = c.dravelnet ? "dravelnet" : "corvane";
    TempDir dir;
    const RunResult run = RunProgram(c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, c.args,
                                     "out.wir\nn\nn\n", dir.path());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string(name) + ": " + c.fault + "\nTry '" + name +
                           " --help' for more information.\n");
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
  }
}

// A design that is not there or cannot be opened is told before any question too, in the
// words the library has for it, and with the status of a run that failed.
TEST(Programs, ADesignThatCannotBeOpenedIsToldBeforeAnyQuestion) {
  TempDir designs;
  const std::string d = designs.path() + "/";
  fs::create_directory(d + "folder.net");
  WriteFile(d + "locked.net", ReadFile(kTiny));
  fs::permissions(testing_support::PathOf(d + "locked.net"), fs::perms::none);
  struct Case {
    const char* why;
    std::string design;
    std::string reason;
  };
  const Case cases[] = {
      {"a design that does not exist", d + "no such \"board\".net", "No such file or directory"},
      {"a folder", d + "folder.net", "Is a directory"},
      {"a device", kOnWindows ? "NUL" : "/dev/null", "it is not a regular file or a pipe"},
      {"a file that cannot be opened", d + "locked.net", "Permission denied"},
  };
  for (const Case& c : cases) {
    // Root opens it, and on Windows a file without write permission is still read.
    if (c.reason == "Permission denied" && (testing_support::RunsAsSuperuser() || kOnWindows)) {
      continue;
    }
    for (const bool dravelnet : {false, true}) {
      for (const bool output_option : {false, true}) {
        SCOPED_TRACE(std::string(c.why) + (dravelnet ? " in dravelnet" : " in corvane") +
                     (output_option ? " with -o" : ""));
        std::vector<std::string> args = {"--log", "run.log", c.design};
        if (output_option) args.insert(args.begin(), {"-o", "out"});
        TempDir dir;
        const RunResult run = RunProgram(dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, args,
                                         "out\nn\nn\n", dir.path());
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ERROR: " + c.design + ": cannot read: " + c.reason + "\n");
        EXPECT_EQ(run.exit_status, 1);
        // Not even the log file is made: the library never ran.
        EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
      }
    }
  }
}

// The prompt's line is ended, so that the shell's prompt after it starts on a line of its own.
TEST(Programs, EndOfInputAtTheFirstPromptCancels) {
  for (const char* program : {CORVANE_PROGRAM, DRAVELNET_PROGRAM}) {
    SCOPED_TRACE(program);
    TempDir dir;
    const RunResult run = RunProgram(program, {kTiny}, "", dir.path());
    EXPECT_EQ(run.out, kNamePrompt + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{});
  }
}

TEST(Programs, AnEmptyNameIsAskedAgainAndTheRunWritesTheFile) {
  TempDir dir;
  const RunResult corvane = RunProgram(CORVANE_PROGRAM, {kTiny}, "\n\r\nout.wir\nn\nn\n",
                                       dir.path());
  EXPECT_EQ(corvane.out, kNamePrompt + kNamePrompt + kNamePrompt + kOptionPrompts);
  EXPECT_EQ(corvane.err, kCorvaneLog);
  EXPECT_EQ(corvane.exit_status, 0);

  const RunResult dravelnet = RunProgram(DRAVELNET_PROGRAM, {kTiny}, "\nout.net\n", dir.path());
  EXPECT_EQ(dravelnet.out, kNamePrompt + kNamePrompt);
  EXPECT_EQ(dravelnet.err, kDravelnetLog);
  EXPECT_EQ(dravelnet.exit_status, 0);

  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"out.net", "out.wir"}));
  EXPECT_NE(ReadFile(dir.File("out.wir")).find("R1"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("out.net")).find("R1"), std::string::npos);
}

// Answers as a shell would take the words: the blanks around them dropped, "~/" the home
// folder; a line of blanks is an empty answer, asked again.
TEST(Programs, TheTerminalFormTakesItsAnswersAsAShellWould) {
  struct Case {
    const char* why;
    bool dravelnet;
    std::string answers;
    std::string written;  // relative to the run's folder, "home/" for the home folder
    int prompts;          // of the name
  };
  const Case cases[] = {
      {"blanks around the name", false, "  out.wir \t\r\nn\nn\n", "out.wir", 1},
      {"blanks inside the name stay", true, "\tmy board.dnl  \n", "my board.dnl", 1},
      {"a line of blanks is asked again", true, " \t \nout.dnl\n", "out.dnl", 2},
      {"the home folder", false, "~/out.wir\nn\nn\n", "home/out.wir", 1},
      {"the home folder after blanks", true, "  ~/sub/out.dnl\n", "home/sub/out.dnl", 1},
      {"~ without a slash is a name", true, "~out.dnl\n", "~out.dnl", 1},
      {"- is a file so called: only -o - is standard output", false, " -\nn\nn\n", "-", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    fs::create_directories(dir.File("home/sub"));
    const RunResult run = RunProgram(c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, {kTiny},
                                     c.answers, dir.path(),
                                     {std::string(kHomeVariable) + "=" + dir.File("home")});
    std::string prompts;
    for (int k = 0; k < c.prompts; ++k) prompts += kNamePrompt;
    EXPECT_EQ(run.out, prompts + (c.dravelnet ? "" : kOptionPrompts));
    EXPECT_EQ(run.err, c.dravelnet ? kDravelnetLog : kCorvaneLog);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(ReadFile(dir.File(c.written)), "") << c.written;
    // Nothing else was written: no name with its blanks, no folder named "~".
    std::set<std::string> expected = {"home"};
    if (!c.written.starts_with("home/")) expected.insert(c.written);
    EXPECT_EQ(Entries(dir.path()), expected);
  }

  // The options' answers lose their blanks too: " y " ticks the box.
  TempDir dir;
  const RunResult ticked =
      RunProgram(CORVANE_PROGRAM, {kMixedNet}, "ticked.wir\n y \n\tY\n", dir.path());
  const RunResult option = RunProgram(
      CORVANE_PROGRAM, {"--sort-nets", "--omit-grid-array-pins", "-o", "option.wir", kMixedNet},
      "", dir.path());
  EXPECT_EQ(ticked.exit_status, 0);
  EXPECT_EQ(ReadFile(dir.File("ticked.wir")), ReadFile(dir.File("option.wir")));
  EXPECT_NE(ReadFile(dir.File("ticked.wir")), Expected("mixed-default.wir"));
}


// The command-line text must come back whole through the library's reading of it.
TEST(Programs, ReadADesignWhosePathHoldsSpacesQuotesAndBackslashes) {
  TempDir dir;
  // Windows names hold no quotes, and there a backslash parts the folders.
  fs::create_directory(testing_support::PathOf(dir.File("my tools")));
  const std::string design = dir.File(kOnWindows ? "my tools\\my 'odd' board (1).net"
                                                 : "my \"odd\" board\\1.net");
  fs::copy_file(kTiny, testing_support::PathOf(design));
  const RunResult run = RunProgram(CORVANE_PROGRAM, {"--log", "run log.txt", design},
                                   "out.wir\nn\nn\n", dir.path());
  EXPECT_EQ(run.out, kNamePrompt + kOptionPrompts);
  EXPECT_EQ(run.err, kCorvaneLog);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(Exists(dir.File("out.wir")));
  int headings = 0;
  EXPECT_EQ(testing_support::WithoutLogHeadings(ReadFile(dir.File("run log.txt")), &headings),
            run.err);
  EXPECT_EQ(headings, 1);
}

// A log that many runs append to tells each run by the line it begins with there: when, the
// program, the design and the output as named. Standard error never shows it.
TEST(Programs, EachRunBeginsItsLinesInTheLogFileWithOneOfItsOwn) {
  TempDir dir;
  WriteFile(dir.File("runs.log"), "older\n");
  const RunResult first =
      RunProgram(CORVANE_PROGRAM, {"--log", "runs.log", "-o", "a b.wir", kMixedNet}, "",
                 dir.path());
  const RunResult second =
      RunProgram(DRAVELNET_PROGRAM, {"--log=runs.log", kTiny}, "  o'k.dnl \n", dir.path());
  const RunResult failed =
      RunProgram(CORVANE_PROGRAM, {"--log", "runs.log", "-o", "nowhere/x.wir", kTiny}, "",
                 dir.path());
  EXPECT_EQ(first.err, Expected("mixed-default.log"));
  EXPECT_EQ(second.err, kDravelnetLog);
  EXPECT_EQ(failed.exit_status, 1);
  const std::string when =
      "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} ";
  // The design's path, which is the build tree's, as a pattern that matches it alone.
  const auto literal = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  const std::string log = ReadFile(dir.File("runs.log"));
  EXPECT_TRUE(std::regex_match(
      log, std::regex("older\n" + when + "corvane: design '" + literal(kMixedNet) +
                      "', output 'a b\\.wir'\n" + literal(first.err) + when +
                      "dravelnet: design '" + literal(kTiny) + "', output 'o'k\\.dnl'\n" +
                      literal(second.err) + when + "corvane: design '" + literal(kTiny) +
                      "', output 'nowhere/x\\.wir'\n" + literal(failed.err))))
      << log;
}

TEST(Programs, BadInputEndsWithOneErrorLineAndTheErrorsBox) {
  TempDir dir;
  const std::string tiny = ReadFile(kTiny);
  WriteFile(dir.File("empty.net"), "");
  WriteFile(dir.File("truncated.net"), tiny.substr(0, tiny.size() / 2));
  const char binary[] = "\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe(\0)";
  WriteFile(dir.File("binary.net"), std::string(binary, sizeof binary - 1));
  WriteFile(dir.File("file"), "not a folder\n");
  // Root writes into any folder, and so does everyone on Windows, whose read-only attribute
  // on a folder binds nothing.
  const bool root = testing_support::RunsAsSuperuser() || kOnWindows;
  fs::create_directory(dir.File("locked"));

  struct Case {
    const char* why;
    bool dravelnet;
    std::string design;
    std::string output;  // relative to the run's folder
    std::string log;     // the whole session log
  };
  const std::string d = dir.path() + "/";
  const Case cases[] = {
      {"an empty design", false, d + "empty.net", "out.wir",
       "ERROR: " + d + "empty.net: the file is empty\n"},
      {"dravelnet says it in its own box", true, d + "empty.net", "out.net",
       "ERROR: " + d + "empty.net: the file is empty\n"},
      {"a design cut off halfway", false, d + "truncated.net", "out.wir",
       "ERROR: " + d + "truncated.net:26:48: expected ')' but found end of file\n"},
      {"a binary file", false, d + "binary.net", "out.wir",
       "ERROR: " + d + "binary.net:1:1: not a KiCad netlist (expected '(export' or '<export')\n"},
      {"an output folder that does not exist", false, kTiny, "nowhere/out.wir",
       "ERROR: cannot create 'nowhere/out.wir': No such file or directory\n"},
      // Windows finds no such path where a part of it is a file.
      {"an output folder that is a file", false, kTiny, "file/out.wir",
       std::string("ERROR: cannot create 'file/out.wir': ") +
           (kOnWindows ? "No such file or directory\n" : "Not a directory\n")},
      {"a read-only output folder", false, kTiny, "locked/out.wir",
       "ERROR: cannot create 'locked/out.wir': Permission denied\n"},
      // The output's folder is tried before the design is read, not after a long read.
      {"a missing output folder, before the design", true, d + "truncated.net", "nowhere/out",
       "ERROR: cannot create 'nowhere/out': No such file or directory\n"},
      {"a read-only output folder, before the design", false, d + "binary.net",
       "locked/out.wir", "ERROR: cannot create 'locked/out.wir': Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const bool locked = c.output.rfind("locked/", 0) == 0;
    if (locked && root) continue;  // root writes into any folder
    const std::string output_path = dir.File(c.output);
    const bool output_folder_exists = fs::is_directory(fs::path(output_path).parent_path());
    if (output_folder_exists) WriteFile(output_path, "older output\n");
    if (locked) {
      fs::permissions(testing_support::PathOf(dir.File("locked")),
                      fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::set<std::string> before = Entries(dir.path());

    const RunResult run =
        RunProgram(c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, {c.design},
                   c.output + (c.dravelnet ? "\n" : "\nn\nn\n"), dir.path());
    EXPECT_EQ(run.out, c.dravelnet
                           ? kNamePrompt +
                                 "dravelnet: Netlister reported errors -- check Session Log\n"
                           : kNamePrompt + kOptionPrompts +
                                 "Corvane: Netlister reported errors -- check Session Log\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, c.log);
    // The older file stays as it was, and no half-written file is left beside it.
    if (output_folder_exists) {
      EXPECT_EQ(ReadFile(output_path), "older output\n");
    }
    EXPECT_EQ(Entries(dir.path()), before);
    if (locked) {
      EXPECT_EQ(Entries(dir.File("locked")), std::set<std::string>{"out.wir"});
      fs::permissions(testing_support::PathOf(dir.File("locked")), fs::perms::owner_all);
    }
  }
}

// The run that --output starts is the one the dialog's OK starts: the same file, the same log,
// the same closing line and status; only the questions are gone. Standard input is closed and
// DISPLAY names a display that is gone, so a program that tried to ask or to show its window
// would say so or cancel.
TEST(Programs, OutputRunsWriteWhatTheDialogsRunsWrite) {
  const int stale = testing_support::UnusedXDisplay();
  const std::string stale_display = "DISPLAY=:" + std::to_string(stale < 0 ? 97 : stale);
  struct Case {
    const char* why;
    bool dravelnet;
    std::vector<std::string> options;  // given before the output and the design
    std::string answers;                // the dialog's, after the file name
    const char* expected;               // the expected wire list, when there is one
  };
  const Case cases[] = {
      {"corvane as it starts", false, {}, "n\nn\n", "mixed-default.wir"},
      {"nets sorted", false, {"--sort-nets"}, "y\nn\n", "mixed-sorted.wir"},
      {"grid-array pin numbers left out", false, {"--omit-grid-array-pins"}, "n\ny\n",
       "mixed-omit.wir"},
      {"both", false, {"--omit-grid-array-pins", "--sort-nets"}, "y\ny\n", nullptr},
      {"dravelnet", true, {}, "", nullptr},
  };
  for (const std::string& design : {kMixedXml, kMixedNet}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + " on " + design);
      const char* program = c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM;
      const std::string title = c.dravelnet ? "dravelnet" : "Corvane";
      TempDir dir;
      const RunResult dialog =
          RunProgram(program, {design}, "dialog.out\n" + c.answers, dir.path());
      std::vector<std::string> args = c.options;
      args.insert(args.end(), {"--output", dir.File("option.out"), design});
      const RunResult option = RunProgramWithoutInput(program, args, dir.path(), {stale_display});

      const std::string closing = title + ": Netlister reported warnings -- check Session Log\n";
      EXPECT_EQ(dialog.out, kNamePrompt + (c.dravelnet ? "" : kOptionPrompts) + closing);
      EXPECT_EQ(option.out, closing);
      EXPECT_EQ(option.err, dialog.err);
      EXPECT_EQ(option.exit_status, dialog.exit_status);
      EXPECT_EQ(option.exit_status, 0);
      const std::string written = ReadFile(dir.File("option.out"));
      EXPECT_EQ(written, ReadFile(dir.File("dialog.out")));
      EXPECT_NE(written, "");
      if (c.expected != nullptr) {
        EXPECT_EQ(written, Expected(c.expected));
      }
    }
  }
}




// The command line KiCad runs for a netlist generator, "PROGRAM --output "%O" "%I"", with the
// paths it fills in, no standard input, no display and another folder as the current one.
TEST(Programs, RunAsKiCadsNetlistGenerator) {
  TempDir kicad;
  TempDir elsewhere;
  const std::string input = kicad.File("demo.xml");
  fs::copy_file(kMixedXml, input);
  // dravelnet has no expected file for this design: its S-expression twin's run stands in.
  const RunResult twin =
      RunProgram(DRAVELNET_PROGRAM, {kMixedNet}, "twin.dnl\n", elsewhere.path());
  ASSERT_EQ(twin.exit_status, 0);
  struct Case {
    const char* program;
    std::string output;
    std::string out;
    std::string log;
    std::string written;
  };
  const Case cases[] = {
      {CORVANE_PROGRAM, kicad.File("demo.wir"),
       "Corvane: Netlister reported warnings -- check Session Log\n", Expected("mixed-default.log"),
       Expected("mixed-default.wir")},
      {DRAVELNET_PROGRAM, kicad.File("demo.dnl"),
       "dravelnet: Netlister reported warnings -- check Session Log\n", twin.err,
       ReadFile(elsewhere.File("twin.dnl"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const RunResult run =
        RunProgramWithoutInput(c.program, {"--output", c.output, input}, elsewhere.path());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.log);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(ReadFile(c.output), c.written);
  }
}




}  // namespace
