// The real programs with the real library, run from a terminal without a display (an empty
// environment), with the output named on the command line as KiCad's netlist dialog runs
// them, with a display that is gone, and once more after `cmake --install`.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnDevices.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::OwnDevices;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunProgramOnOnePipe;
using testing_support::RunProgramWithoutInput;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kTiny = std::string(FRAME_DESIGNS_DIR) + "/tiny.net";
// A KiCad XML netlist as KiCad's netlist dialog hands it to a generator; the twin of the
// S-expression design mixed.net, whose wire lists are kept as expected files.
const std::string kMixedXml = std::string(CORVANE_DESIGNS_DIR) + "/mixed.xml";
const std::string kMixedNet = std::string(CORVANE_DESIGNS_DIR) + "/mixed.net";
const std::string kNamePrompt = "Output Filename: ";
const std::string kCorvaneLog = "Initializing\nDone\n";
const std::string kDravelnetLog = "Creating Netlist...\nDone\n";
const std::string kOptionPrompts =
    "Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array parts [y/N]: ";

std::string Expected(const std::string& name) {
  return ReadFile(std::string(CORVANE_EXPECTED_DIR) + "/" + name);
}

// The names in a folder, sorted.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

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
    named.push_back(fs::canonical(p.path).string() + " --output \"%O\" \"%I\"\n");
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
  chmod((d + "locked.net").c_str(), 0);
  struct Case {
    const char* why;
    std::string design;
    std::string reason;
  };
  const Case cases[] = {
      {"a design that does not exist", d + "no such \"board\".net", "No such file or directory"},
      {"a folder", d + "folder.net", "Is a directory"},
      {"a device", "/dev/null", "it is not a regular file or a pipe"},
      {"a file that cannot be opened", d + "locked.net", "Permission denied"},
  };
  for (const Case& c : cases) {
    if (c.reason == "Permission denied" && geteuid() == 0) continue;  // root opens it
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
                                     c.answers, dir.path(), {"HOME=" + dir.File("home")});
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

// The KiCad generator line that --help prints runs when pasted, wherever the program is: its
// path is quoted as a shell reads it. --help is answered before the library is loaded, so the
// program alone serves, copied into such a folder.
TEST(Programs, HelpQuotesTheProgramsPathInTheGeneratorLine) {
  TempDir dir;
  struct Case {
    std::string folder;  // under the temporary folder
    std::string line;    // the generator line, after the temporary folder
  };
  const Case cases[] = {
      {"plain-1.0/bin", "plain-1.0/bin/corvane --output \"%O\" \"%I\"\n"},
      {"my tools/bin", "my tools/bin/corvane' --output \"%O\" \"%I\"\n"},
      {"o'neil/bin", "o'\\''neil/bin/corvane' --output \"%O\" \"%I\"\n"},
      {"$HOME/bin", "$HOME/bin/corvane' --output \"%O\" \"%I\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::create_directories(dir.File(c.folder));
    const std::string program = dir.File(c.folder + "/corvane");
    fs::copy_file(CORVANE_PROGRAM, program);
    const RunResult help = RunProgram(program, {"--help"}, "");
    EXPECT_EQ(help.exit_status, 0);
    const bool quoted = c.folder != "plain-1.0/bin";
    const std::string expected =
        "\n    " + std::string(quoted ? "'" : "") + fs::canonical(dir.path()).string() + "/" + c.line;
    EXPECT_NE(help.out.find(expected), std::string::npos) << help.out;
    // Pasted into a shell, the quoted path is the program's.
    const std::string pasted = help.out.substr(help.out.find(expected) + 5);
    const RunResult shell = RunProgram(
        "/bin/sh", {"-c", "printf '%s' " + pasted.substr(0, pasted.find(" --output"))}, "");
    EXPECT_EQ(shell.out, fs::canonical(program).string());
  }
}

// The command-line text must come back whole through the library's reading of it.
TEST(Programs, ReadADesignWhosePathHoldsSpacesQuotesAndBackslashes) {
  TempDir dir;
  const std::string design = dir.File("my \"odd\" board\\1.net");
  fs::copy_file(kTiny, design);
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
  const bool root = geteuid() == 0;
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
      {"an output folder that is a file", false, kTiny, "file/out.wir",
       "ERROR: cannot create 'file/out.wir': Not a directory\n"},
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
    if (locked) chmod(dir.File("locked").c_str(), 0500);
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
      chmod(dir.File("locked").c_str(), 0700);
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

// A design of `parts` two-pin parts, one net each, whose values are too long for the wire list's
// column: each part's row in the component list follows a warning about its value, and 20
// thousand rows are more than a block of output.
std::string DesignOfLongValues(int parts) {
  std::string text = "(export (version \"E\")\n  (components\n";
  for (int k = 1; k <= parts; ++k) {
    text += "    (comp (ref \"R" + std::to_string(k) + "\") (value \"" + std::to_string(k) +
            "_a_value_longer_than_the_column\") (footprint \"Resistor_SMD:R_0603_1608Metric\"))\n";
  }
  text += "  )\n  (nets\n";
  for (int k = 1; k <= parts; ++k) {
    const std::string ref = "\"R" + std::to_string(k) + "\"";
    text += "    (net (code \"" + std::to_string(k) + "\") (name \"/n" + std::to_string(k) +
            "\") (node (ref " + ref + ") (pin \"1\")) (node (ref " + ref + ") (pin \"2\")))\n";
  }
  return text + "  ))\n";
}

// Standard input and output as the design and the netlist, as Unix tools take "-": the netlist
// alone on standard output, the closing line after the session log on standard error, and a
// design from a pipe in any of its forms read once, in order, as a file is read.
TEST(Programs, StandardInputAndOutputServeAsTheDesignAndTheNetlist) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Larger than the size from which a file is read in pieces on several threads.
  WriteFile(dir.File("long.net"), DesignOfLongValues(20000));
  WriteFile(dir.File("skipped.net"), "JUNK!\n" + ReadFile(dir.File("long.net")));
  const RunResult long_run =
      RunProgram(CORVANE_PROGRAM, {"-o", "long.wir", dir.File("long.net")}, "", dir.path());
  ASSERT_EQ(long_run.exit_status, 0);
  const RunResult dravel_run =
      RunProgram(DRAVELNET_PROGRAM, {"-o", "mixed.dnl", kMixedNet}, "", dir.path());
  const std::string warnings_box = "Corvane: Netlister reported warnings -- check Session Log\n";
  const std::string mixed_err = Expected("mixed-default.log") + warnings_box;
  struct Case {
    const char* why;
    std::string program;  // run with `args`, or /bin/sh with a script and the program after it
    std::vector<std::string> args;
    std::string input;  // on standard input, a file
    std::string out;
    std::string err;
  };
  const std::string sh = "/bin/sh";
  const Case cases[] = {
      {"-o - writes the netlist to standard output", CORVANE_PROGRAM, {"-o", "-", kMixedNet}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"--output=- and -o- as well", CORVANE_PROGRAM, {"--output=-", "-o-", kMixedNet}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"the design on standard input from a file", CORVANE_PROGRAM, {"-o", "-", "-"},
       ReadFile(kMixedNet), Expected("mixed-default.wir"), mixed_err},
      {"- after -- is standard input too", CORVANE_PROGRAM, {"-o", "out.wir", "--", "-"},
       ReadFile(kMixedNet), warnings_box, Expected("mixed-default.log")},
      {"the design through a pipe", sh,
       {"-c", "/bin/cat \"$1\" | \"$0\" -o - -", CORVANE_PROGRAM, kMixedNet}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"an XML design through a pipe", sh,
       {"-c", "/bin/cat \"$1\" | \"$0\" -o - -", CORVANE_PROGRAM, kMixedXml}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"/dev/stdin on a pipe", sh,
       {"-c", "/bin/cat \"$1\" | \"$0\" -o - /dev/stdin", CORVANE_PROGRAM, kMixedNet}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"a FIFO", sh,
       {"-c", "/bin/cat \"$1\" > fifo & exec \"$0\" -o - fifo", CORVANE_PROGRAM, kMixedNet}, "",
       Expected("mixed-default.wir"), mixed_err},
      {"a design too large to read whole at once, through a pipe", sh,
       {"-c", "/bin/cat long.net | \"$0\" -o - -", CORVANE_PROGRAM}, "",
       ReadFile(dir.File("long.wir")), long_run.err + warnings_box},
      {"standard input that another program began to read", sh,
       {"-c", "{ /bin/dd bs=6 count=1 of=/dev/null 2>/dev/null; exec \"$0\" -o - -; } < skipped.net",
        CORVANE_PROGRAM},
       "", ReadFile(dir.File("long.wir")), long_run.err + warnings_box},
      {"dravelnet from a pipe to standard output", sh,
       {"-c", "/bin/cat \"$1\" | \"$0\" -o - -", DRAVELNET_PROGRAM, kMixedNet}, "",
       ReadFile(dir.File("mixed.dnl")),
       dravel_run.err + "dravelnet: Netlister reported warnings -- check Session Log\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run = RunProgram(c.program, c.args, c.input, dir.path());
    EXPECT_TRUE(run.out == c.out) << run.out.substr(0, 500);
    EXPECT_TRUE(run.err == c.err) << run.err.substr(0, 500);
    EXPECT_EQ(run.exit_status, 0);
  }
  EXPECT_EQ(ReadFile(dir.File("out.wir")), Expected("mixed-default.wir"));
  fs::remove(dir.File("out.wir"));

  // A process substitution, where the shell has one.
  if (access("/bin/bash", X_OK) == 0) {
    const RunResult run = RunProgram(
        "/bin/bash", {"-c", "\"$0\" -o - <(/bin/cat \"$1\")", CORVANE_PROGRAM, kMixedNet}, "");
    EXPECT_EQ(run.out, Expected("mixed-default.wir"));
    EXPECT_EQ(run.err, mixed_err);
    EXPECT_EQ(run.exit_status, 0);
  }

  // Where standard input cannot be read, or is the very file standard output writes, nothing
  // is written and the design stays whole.
  WriteFile(dir.File("board.net"), ReadFile(kMixedNet));
  const RunResult closed = RunProgramWithoutInput(CORVANE_PROGRAM, {"-o", "x.wir", "-"}, dir.path());
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err, "ERROR: (standard input): cannot read: Bad file descriptor\n");
  EXPECT_EQ(closed.exit_status, 1);
  const RunResult same = RunProgram(
      sh, {"-c", "exec \"$0\" -o - - <> board.net >&0", CORVANE_PROGRAM}, "", dir.path());
  EXPECT_EQ(same.err, "ERROR: output file '-' is the design file '-'\n" +
                          std::string("Corvane: Netlister reported errors -- check Session Log\n"));
  EXPECT_EQ(same.exit_status, 1);
  EXPECT_EQ(ReadFile(dir.File("board.net")), ReadFile(kMixedNet));
  const RunResult empty = RunProgram(CORVANE_PROGRAM, {"-o", "x.wir", "-"}, "", dir.path());
  EXPECT_EQ(empty.err, "ERROR: (standard input): the file is empty\n");
  EXPECT_EQ(empty.exit_status, 1);
  EXPECT_EQ(Entries(dir.path()),
            (std::set<std::string>{"board.net", "fifo", "long.net", "long.wir", "mixed.dnl",
                                   "skipped.net"}));
}

// The session log goes out in blocks, yet on a terminal or a pipe that takes both streams it
// keeps its place among what the program prints: the prompts before it, the closing box after
// it, and a netlist written to that same pipe after the warnings about its rows. A full disk
// and standard output are devices of the test's own, which a run that took them for regular
// files would replace.
TEST(Programs, TheSessionLogKeepsItsOrderWithWhatTheProgramPrints) {
  TempDir dir;
  const OwnDevices devices;
  WriteFile(dir.File("long.net"), DesignOfLongValues(20000));
  struct Case {
    const char* why;
    bool dravelnet;
    std::string design;
    std::string answers;  // at the prompts
  };
  const Case cases[] = {
      {"warnings", false, kMixedNet, "out.wir\nn\nn\n"},
      {"warnings in dravelnet", true, kMixedNet, "out.net\n"},
      {"an error at the end", false, kMixedNet, devices.Full() + "\nn\nn\n"},
      {"thousands of warnings", false, dir.File("long.net"), "out.wir\ny\nn\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.answers.starts_with(devices.Full()) && !devices.lack().empty()) continue;
    const char* program = c.dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM;
    const RunResult apart = RunProgram(program, {c.design}, c.answers, dir.path());
    const RunResult merged = RunProgramOnOnePipe(program, {c.design}, c.answers, dir.path());
    // The prompts, then the whole log, then the closing box.
    const size_t box = apart.out.find(c.dravelnet ? "dravelnet: " : "Corvane: ");
    ASSERT_NE(box, std::string::npos);
    ASSERT_NE(apart.err, "");
    EXPECT_TRUE(merged.out == apart.out.substr(0, box) + apart.err + apart.out.substr(box))
        << merged.out.substr(0, 2000);
    EXPECT_EQ(merged.exit_status, apart.exit_status);
  }

  // The netlist on the same pipe: each block of it goes out after the lines logged before it.
  const std::string design = dir.File("long.net");
  const RunResult apart = RunProgram(CORVANE_PROGRAM, {"-o", dir.File("long.wir"), design}, "");
  const std::string netlist = ReadFile(dir.File("long.wir"));
  const RunResult merged =
      RunProgramOnOnePipe(CORVANE_PROGRAM, {"-o", devices.StandardOutput(), design}, "");
  ASSERT_GT(netlist.size(), size_t{3} << 20) << "more blocks than one";
  // What is left of the merged text once the log's lines are taken out of it, one after
  // another, each whole; and for each warning, how much of the netlist came before it.
  std::string rest;
  std::vector<std::pair<std::string, size_t>> warnings;  // the row it is about, and where
  for (size_t at = 0, end = 0, from = 0; at < apart.err.size(); at = end) {
    end = apart.err.find('\n', at) + 1;
    const std::string line = apart.err.substr(at, end - at);
    const size_t found = merged.out.find(line, from);
    ASSERT_NE(found, std::string::npos) << "not whole, or out of order: " << line;
    rest.append(merged.out, from, found - from);
    from = found + line.size();
    if (line.starts_with("WARNING: Name is too long '")) {
      // The value as its row shows it, cut to the column, and the reference after it.
      const std::string cut = line.substr(line.find("truncated to ") + 13, 29);
      warnings.emplace_back(cut + " R" + cut.substr(0, cut.find('_')) + " ", rest.size());
    }
    if (end == apart.err.size()) rest.append(merged.out, from);
  }
  EXPECT_TRUE(rest == netlist + apart.out) << "the netlist and the box, in order";
  ASSERT_EQ(warnings.size(), 20000u);
  size_t row_at = 0;  // the rows come in the order of their warnings
  for (const auto& [row, netlist_before] : warnings) {
    row_at = netlist.find(row, row_at);
    ASSERT_NE(row_at, std::string::npos) << row;
    EXPECT_GE(row_at, netlist_before) << "the row went out before its warning: " << row;
  }
  EXPECT_EQ(devices.Replaced(), "");
  if (!devices.lack().empty()) {
    GTEST_SKIP() << "the row of a full disk was left out: " << devices.lack();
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

// A DISPLAY left over in tmux or after an ssh hop: the program says so in one line and asks
// on the terminal, instead of ending in the toolkit's failure.
TEST(Programs, ADisplayThatIsGoneFallsBackToTheTerminal) {
  if (!FRAME_WITH_QT) GTEST_SKIP() << "built without the Qt window";
  const int stale = testing_support::UnusedXDisplay();
  if (stale < 0) GTEST_SKIP() << "every X display number tried is in use";
  const std::string x = ":" + std::to_string(stale);
  TempDir runtime;
  struct Case {
    const char* why;
    std::vector<std::string> env;
    std::string line;
  };
  const Case cases[] = {
      {"an X display", {"DISPLAY=" + x}, "cannot connect to X display '" + x + "'"},
      {"a Wayland compositor and an X display",
       {"DISPLAY=" + x, "WAYLAND_DISPLAY=wayland-gone", "XDG_RUNTIME_DIR=" + runtime.path()},
       "cannot connect to Wayland display 'wayland-gone': No such file or directory; "
       "cannot connect to X display '" + x + "'"},
  };
  for (const Case& c : cases) {
    for (const bool dravelnet : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (dravelnet ? " in dravelnet" : " in corvane"));
      TempDir dir;
      const RunResult run = RunProgram(dravelnet ? DRAVELNET_PROGRAM : CORVANE_PROGRAM, {kTiny},
                                       dravelnet ? "out\n" : "out\nn\nn\n", dir.path(), c.env);
      const std::string program = dravelnet ? "dravelnet" : "corvane";
      EXPECT_EQ(run.out, kNamePrompt + (dravelnet ? "" : kOptionPrompts));
      EXPECT_EQ(run.err, program + ": cannot reach the display, asking on the terminal: " +
                             c.line + "\n" + (dravelnet ? kDravelnetLog : kCorvaneLog));
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(dir.File("out")), "");
    }
  }
}

// An installation without the window (the Debian package corvane without corvane-qt) on a
// desktop: one plain line says so, and the terminal asks. A module that is there but cannot be
// loaded is a fault, and the line gives the loader's reason.
TEST(Programs, AWindowThatIsNotInstalledFallsBackToTheTerminal) {
  if (!FRAME_WITH_QT) GTEST_SKIP() << "built without the Qt window";
  TempDir prefix;
  const RunResult install = RunProgram(CMAKE_PROGRAM,
                                       {"--install", PROJECT_BUILD_DIR, "--prefix", prefix.path()},
                                       "", "", {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;
  const std::string module = prefix.File("lib/corvane/libnetlister-form1-qt.so");
  struct Case {
    const char* why;
    const char* module_text;  // null: no module at all
    std::string line;
  };
  const Case cases[] = {
      {"no module", nullptr,
       ": the dialog window is not installed (package corvane-qt), asking on the terminal\n"},
      {"a module cut short", "\x7f" "ELF",
       ": cannot load the dialog window, asking on the terminal: " + module +
           ": file too short\n"},
  };
  for (const Case& c : cases) {
    fs::remove(module);
    if (c.module_text != nullptr) WriteFile(module, c.module_text);
    for (const bool dravelnet : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (dravelnet ? " in dravelnet" : " in corvane"));
      const std::string program = dravelnet ? "dravelnet" : "corvane";
      TempDir dir;
      // The offscreen platform counts as a display and is never tried before the module loads.
      const RunResult run = RunProgram(prefix.File("bin/" + program), {kTiny},
                                       dravelnet ? "out\n" : "out\nn\nn\n", dir.path(),
                                       {"QT_QPA_PLATFORM=offscreen"});
      EXPECT_EQ(run.out, kNamePrompt + (dravelnet ? "" : kOptionPrompts));
      EXPECT_EQ(run.err, program + c.line + (dravelnet ? kDravelnetLog : kCorvaneLog));
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(dir.File("out")), "");
    }
  }
}

TEST(Programs, RunAfterInstallation) {
  TempDir prefix;
  const RunResult install = RunProgram(CMAKE_PROGRAM,
                                       {"--install", PROJECT_BUILD_DIR, "--prefix", prefix.path()},
                                       "", "", {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(install.exit_status, 0) << install.out << install.err;

  TempDir work;
  const RunResult run = RunProgram(prefix.File("bin/corvane"), {kTiny}, "tiny.wir\ny\nn\n",
                                   work.path());
  EXPECT_EQ(run.out, kNamePrompt + kOptionPrompts);
  EXPECT_EQ(run.err, kCorvaneLog);
  EXPECT_EQ(run.exit_status, 0);
  // The installed program writes what the one in the build tree writes.
  const RunResult built = RunProgram(CORVANE_PROGRAM, {kTiny}, "built.wir\ny\nn\n", work.path());
  ASSERT_EQ(built.exit_status, 0);
  EXPECT_NE(ReadFile(work.File("tiny.wir")), "");
  EXPECT_EQ(ReadFile(work.File("tiny.wir")), ReadFile(work.File("built.wir")));

  // The KiCad plugin line with the installed program, as the README gives it.
  const RunResult plugin = RunProgramWithoutInput(
      prefix.File("bin/corvane"), {"--output", work.File("plugin.wir"), kMixedXml}, work.path());
  EXPECT_EQ(plugin.out, "Corvane: Netlister reported warnings -- check Session Log\n");
  EXPECT_EQ(plugin.exit_status, 0);
  EXPECT_EQ(ReadFile(work.File("plugin.wir")), Expected("mixed-default.wir"));
}

}  // namespace
