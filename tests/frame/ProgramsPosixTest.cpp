// The real programs in the runs that only POSIX systems make: through /bin/sh, from FIFOs and
// pipes a shell makes, onto device nodes of the test's own, with a display that is gone, and
// once more after `cmake --install`.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnDevices.h"
#include "ProgramRuns.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::OwnDevices;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunProgramOnOnePipe;
using testing_support::RunProgramWithoutInput;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace program_runs;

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
