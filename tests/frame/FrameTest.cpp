// The run driver, the loader and the terminal form, seen from outside: the driver program runs
// with the recording library, whose transcript on standard output interleaves the library's
// calls with the hooks and the closing boxes.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;

// Runs the driver as a program of its own and compares its whole standard output, standard error
// and exit status with text written out in each test. The environment steers a run: FRAME_SCRIPT
// sets what the recording library answers, FRAME_FORM picks corvane or dravelnet, and FRAME_RUN
// names the output for a run without prompts whose transcript ends in an "exit" line. Without
// FRAME_RUN the driver goes through its terminal form, or straight to the run when the arguments
// name an output. Expected transcripts are pieced together from EmptyWalk and TerminalRun, so a
// change in the order of calls shows up in many cases at once. Tests share no files; those that
// need some make their own temporary folder.
RunResult Drive(const std::vector<std::string>& env, const std::vector<std::string>& args = {},
                const std::string& input = "", const std::string& program = FRAME_DRIVER,
                const std::string& cwd = "") {
  // The order changes here: Drive takes the environment first because every test sets it, while
  // RunProgram takes it last. Input and folder are both plain strings, so swapping them would
  // still compile.
  return RunProgram(program, args, input, cwd, env);
}

// The walk of a run whose session opened, from GetNetCount to NetDLLCleanup, for a script
// without nets.
std::string EmptyWalk(const std::string& begin_netlist) {
  // `begin_netlist` comes without its line end, which is added here. The cleanup result is fixed
  // at 0 and nothing stands between AfterHeader and EndNetlist, so cases with a failing cleanup or
  // a reporting hook spell out their walk instead.
  return "GetNetCount() = 0\n" + begin_netlist + "\nAfterHeader\nEndNetlist\nNetDLLCleanup() = 0\n";
}

// The script gives two nets, the first with two pins and the second with none. The pin calls
// return -1 and -2 before the closing 0, so this also holds the driver to going on at any nonzero
// result, not just at positive ones.
TEST(RunNetlister, WalksEveryNetAndPinThroughTheHooksInOrder) {
  // Three arguments become one command-line text, in which only the one with a space gets quotes:
  // --log "my log.txt" board.net. The transcript prints those inner quotes unescaped.
  const RunResult run = Drive({"FRAME_RUN=out.wir", "FRAME_SCRIPT=pins=2,0"},
                              {"--log", "my log.txt", "board.net"});
  // One comparison of the whole text fixes the order as well as the calls. For the second net
  // FirstNetPin returns 0 at once, so BeginNet and EndNet follow each other with no NetPin
  // between, yet both hooks still run.
  EXPECT_EQ(run.out,
            "InitNetDLL(\"--log \"my log.txt\" board.net\", \"out.wir\", null, 4711) = 0\n"
            "GetNetCount() = 2\n"
            "BeginNetlist sort=0 omit=0\n"
            "AfterHeader\n"
            "MakeNetCurrent(0) = 0\n"
            "BeginNet\n"
            "FirstNetPin() = -1\n"
            "NetPin\n"
            "NextNetPin() = -2\n"
            "NetPin\n"
            "NextNetPin() = 0\n"
            "EndNet\n"
            "MakeNetCurrent(1) = 0\n"
            "BeginNet\n"
            "FirstNetPin() = 0\n"
            "EndNet\n"
            "EndNetlist\n"
            "NetDLLCleanup() = 0\n"
            "InsertFileInPM(\"out.wir\") = 0\n"
            "GetLogSeverity() = 0\n"
            "InsertFileInPM(\"out.wir\") = 0\n"
            "exit 0\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

// Errors outrank warnings: an errors box ends the run with status 1 and without a second
// hand-over, while a warnings box leaves the status at 0. The first hand-over takes place even
// when the session did not open or the cleanup failed.
TEST(RunNetlister, EndsWithTheHandOversAndTheBoxTheStatusCallsFor) {
  // Left open after the equals sign so that each case can append the result its script asks for,
  // such as "3\n" for init=3.
  const std::string init = "InitNetDLL(\"\", \"out\", null, 4711) = ";
  const std::string errors = ": Netlister reported errors -- check Session Log\n";
  const std::string warnings = ": Netlister reported warnings -- check Session Log\n";
  const std::string handover = "InsertFileInPM(\"out\") = 0\n";
  // The first hand-over is followed by the question what the library itself logged.
  const std::string first = handover + "GetLogSeverity() = 0\n";
  struct Case {
    const char* why;
    const char* form;
    const char* script;
    std::string expected;
    // Checked apart from the "exit" line at the end of `expected`; the two must carry the same
    // number in each case.
    int exit_status;
  };
  // For report=99:W,99:E the library answers "W" and then "E"; the error wins, so the text ends
  // with the errors box and "exit 1". With 98:E the level is right but the number is not 99, and
  // the answer is empty, so no box appears. GetLogSeverity returns a character code: 87 is 'W', 69
  // is 'E' and 0 means nothing was logged.
  const Case cases[] = {
      {"a session that does not open gets no hook and no cleanup, and counts as an error",
       "corvane", "init=3", init + "3\n" + first + "box Corvane" + errors + "exit 1\n", 1},
      {"a negative result of InitNetDLL is a failure as well", "dravelnet", "init=-1",
       init + "-1\n" + first + "box dravelnet" + errors + "exit 1\n", 1},
      {"a failed cleanup means no output file", "corvane", "pins=1 cleanup=5",
       init + "0\nGetNetCount() = 1\nBeginNetlist sort=0 omit=0\nAfterHeader\n"
              "MakeNetCurrent(0) = 0\nBeginNet\nFirstNetPin() = -1\nNetPin\nNextNetPin() = 0\n"
              "EndNet\nEndNetlist\nNetDLLCleanup() = 5\n" +
           first + "box Corvane" + errors + "exit 1\n",
       1},
      {"no nets: no net is made current", "corvane", "count=0",
       init + "0\n" + EmptyWalk("BeginNetlist sort=0 omit=0") + first + handover + "exit 0\n",
       0},
      {"a negative net count walks no net either", "corvane", "count=-3 pins=1",
       init + "0\nGetNetCount() = -3\nBeginNetlist sort=0 omit=0\nAfterHeader\nEndNetlist\n"
              "NetDLLCleanup() = 0\n" +
           first + handover + "exit 0\n",
       0},
      {"warnings: the box comes between corvane's two hand-overs", "corvane", "report=99:W",
       init + "0\nGetNetCount() = 0\nBeginNetlist sort=0 omit=0\nAfterHeader\n"
              "ReportSeverity(99, \"W\") -> \"W\"\nEndNetlist\nNetDLLCleanup() = 0\n" +
           first + "box Corvane" + warnings + handover + "exit 0\n",
       0},
      {"an error reported by a hook: no second hand-over", "corvane", "report=99:W,99:E",
       init + "0\nGetNetCount() = 0\nBeginNetlist sort=0 omit=0\nAfterHeader\n"
              "ReportSeverity(99, \"W\") -> \"W\"\nReportSeverity(99, \"E\") -> \"E\"\n"
              "EndNetlist\nNetDLLCleanup() = 0\n" +
           first + "box Corvane" + errors + "exit 1\n",
       1},
      {"dravelnet hands over once and titles its box dravelnet", "dravelnet", "report=99:W",
       init + "0\nGetNetCount() = 0\nBeginNetlist sort=0 omit=0\nAfterHeader\n"
              "ReportSeverity(99, \"W\") -> \"W\"\nEndNetlist\nNetDLLCleanup() = 0\n" +
           first + "box dravelnet" + warnings + "exit 0\n",
       0},
      {"levels that are not exactly W or E show no box", "corvane", "report=99:w,99:,98:E",
       init + "0\nGetNetCount() = 0\nBeginNetlist sort=0 omit=0\nAfterHeader\n"
              "ReportSeverity(99, \"w\") -> \"\"\nReportSeverity(99, \"\") -> \"\"\n"
              "ReportSeverity(98, \"E\") -> \"\"\nEndNetlist\nNetDLLCleanup() = 0\n" +
           first + handover + "exit 0\n",
       0},
      {"a failed hand-over is an error: no second one", "corvane", "insert=1",
       init + "0\n" + EmptyWalk("BeginNetlist sort=0 omit=0") +
           "InsertFileInPM(\"out\") = 1\nGetLogSeverity() = 0\nbox Corvane" + errors +
           "exit 1\n",
       1},
      {"a warning the library logged shows the warnings box", "corvane", "log=W",
       init + "0\n" + EmptyWalk("BeginNetlist sort=0 omit=0") + handover +
           "GetLogSeverity() = 87\nbox Corvane" + warnings + handover + "exit 0\n",
       0},
      {"an error the library logged shows the errors box, in dravelnet too", "dravelnet",
       "log=E",
       init + "0\n" + EmptyWalk("BeginNetlist sort=0 omit=0") + handover +
           "GetLogSeverity() = 69\nbox dravelnet" + errors + "exit 1\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // No arguments are passed, which is why the command-line text in `init` is empty.
    const RunResult run = Drive({"FRAME_RUN=out", std::string("FRAME_FORM=") + c.form,
                                 std::string("FRAME_SCRIPT=") + c.script});
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

TEST(Loader, AMissingLibraryOrOperationStopsTheProgramWithOneLine) {
  if (testing_support::kOnWindows) {
    GTEST_SKIP() << "the names, folders and messages of the shared-object loader; the Windows "
                    "loader's cases are in FrameWin32Test.cpp";
  }
  TempDir dir;
  const std::string root = std::filesystem::canonical(dir.path()).string();
  namespace fs = std::filesystem;
  const std::string own = root + "/lib/corvane/libquorbel.so";
  const std::string missing = "frame_driver: cannot load libquorbel.so: " + own +
                              ": cannot open shared object file: No such file or directory\n";
  // A complete library that could answer every call, where the loader must not look.
  const fs::path complete = fs::path(FRAME_DRIVER).parent_path().parent_path() /
                            "lib/corvane/libquorbel.so";
  struct Case {
    const char* why;
    const char* library_folder;  // where the test puts the partial library; "" for nowhere
    std::vector<const char*> stray_folders;  // where it puts complete ones
    std::vector<std::string> env;
    std::string out;
    std::string err;
    bool through_link = false;  // run through a symbolic link in another folder
  };
  const Case cases[] = {
      {"no library in ../lib/corvane", "", {}, {}, "", missing},
      // What the library wrote before the missing operation was called still comes out, its
      // session log too: the program asks for the log's severity, which puts it out.
      {"an operation missing from the library in ../lib/corvane", "lib/corvane", {}, {},
       "InitNetDLL(\"\", \"out\", null, 4711) = 0\nGetLogSeverity() = 0\n",
       "frame_driver: libquorbel.so has no operation 'GetNetCount': " + own +
           ": undefined symbol: GetNetCount\n"},
      // Only the programs' own folder counts: a library of that generic name beside the
      // program, in ../lib, in the current folder or on LD_LIBRARY_PATH is never taken, not
      // even while the programs' own is missing.
      {"libraries elsewhere are never taken", "", {"bin", "lib", "work", "path"},
       {"LD_LIBRARY_PATH=" + root + "/path:"}, "", missing},
      {"the programs' own comes before one on LD_LIBRARY_PATH", "lib/corvane", {"path"},
       {"LD_LIBRARY_PATH=" + root + "/path"},
       "InitNetDLL(\"\", \"out\", null, 4711) = 0\nGetLogSeverity() = 0\n",
       "frame_driver: libquorbel.so has no operation 'GetNetCount': " + own +
           ": undefined symbol: GetNetCount\n"},
      // Started by a path through a link, with a complete library beside the link: the folder
      // that counts is the program's own, not the one the path names.
      {"a program started through a link finds its own library", "lib/corvane", {}, {},
       "InitNetDLL(\"\", \"out\", null, 4711) = 0\nGetLogSeverity() = 0\n",
       "frame_driver: libquorbel.so has no operation 'GetNetCount': " + own +
           ": undefined symbol: GetNetCount\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* folder : {"bin", "lib", "work", "path", "link"}) {
      fs::remove_all(root + "/" + folder);
    }
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/work");
    fs::copy_file(FRAME_DRIVER, root + "/bin/frame_driver");
    if (*c.library_folder != '\0') {
      fs::create_directories(root + "/" + c.library_folder);
      fs::copy_file(FRAME_PARTIAL_LIBRARY, root + "/" + c.library_folder + "/libquorbel.so");
    }
    for (const char* folder : c.stray_folders) {
      fs::create_directories(root + "/" + folder);
      fs::copy_file(complete, root + "/" + folder + "/libquorbel.so");
    }
    std::vector<std::string> env = {"FRAME_RUN=out", "FRAME_SCRIPT=pins=1"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    std::string program = root + "/bin/frame_driver";
    if (c.through_link) {
      fs::create_directories(root + "/link/lib/corvane");
      fs::copy_file(complete, root + "/link/lib/corvane/libquorbel.so");
      fs::create_directory_symlink(root + "/bin", root + "/link/bin");
      program = root + "/link/bin/frame_driver";
    }
    const RunResult run = Drive(env, {}, "", program, root + "/work");
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, 2);
  }
}

// The program's terminal form: the run transcript after the prompts, for a script without
// nets, the terminal form's window handle 0 and `handovers` hand-overs of `name`.
std::string TerminalRun(const std::string& command_line, const std::string& name, int sort,
                        int omit, int handovers) {
  // `command_line` is inserted as it is, so a caller whose argument holds a space has to pass the
  // quotes too, as in "\"my board.net\"".
  std::string text = "InitNetDLL(\"" + command_line + "\", \"" + name + "\", null, 0) = 0\n" +
                     EmptyWalk("BeginNetlist sort=" + std::to_string(sort) +
                               " omit=" + std::to_string(omit));
  // The severity question follows the first hand-over only: with 2 the text is InsertFileInPM,
  // GetLogSeverity, InsertFileInPM, which is corvane's ending, and with 1 it stops after the
  // question, which is dravelnet's.
  for (int i = 0; i < handovers; ++i) {
    text += "InsertFileInPM(\"" + name + "\") = 0\n";
    if (i == 0) text += "GetLogSeverity() = 0\n";
  }
  return text;
}

TEST(TerminalForm, AsksForTheNameAndTheOptionsThenRuns) {
  const std::string name_prompt = "Output Filename: ";
  const std::string options =
      "Sort Nets by Net Name [y/N]: Do not output pin numbers for Grid Array parts [y/N]: ";
  // The recording library reads no design, but the program checks that it is there.
  TempDir dir;
  testing_support::WriteFile(dir.File("board.net"), "");
  testing_support::WriteFile(dir.File("my board.net"), "");
  const std::vector<std::string> board = {"board.net"};
  struct Case {
    const char* why;
    const char* form;
    std::vector<std::string> args;
    std::string input;
    std::string script;
    std::string out;
    int exit_status;
  };
  const Case cases[] = {
      // End of input ends the prompt's line, so that the shell's prompt or the session log
      // after it starts on a line of its own.
      {"end of input at the name is Cancel: no library call", "corvane", board, "", "",
       name_prompt + "\n", 0},
      {"empty answers ask again; end of input still cancels", "dravelnet", board, "\n\r\n \t\n",
       "", name_prompt + name_prompt + name_prompt + name_prompt + "\n", 0},
      {"y and yes in any case tick the boxes", "corvane", board, "\n\nout.wir\ny\nYeS\n", "",
       name_prompt + name_prompt + name_prompt + options +
           TerminalRun("board.net", "out.wir", 1, 1, 2),
       0},
      {"CR LF ends an answer like LF", "corvane", board, "out.wir\r\nYES\r\nY\r\n", "",
       name_prompt + options + TerminalRun("board.net", "out.wir", 1, 1, 2), 0},
      {"other answers and end of input leave the boxes clear", "corvane", board, "out.wir\n yy\n",
       "", name_prompt + options + "\n" + TerminalRun("board.net", "out.wir", 0, 0, 2), 0},
      {"the blanks around an answer are dropped; a last line needs no line end", "corvane",
       {"my board.net"}, " o\t \nye\n\t yes ", "",
       name_prompt + options + TerminalRun("\"my board.net\"", "o", 0, 1, 2), 0},
      {"the blanks inside a name stay", "dravelnet", board, "  my  out.net \r\n", "",
       name_prompt + TerminalRun("board.net", "my  out.net", 0, 0, 1), 0},
      {"a lone CR is part of the name", "corvane", board, "a\rb\nn\nn\n", "",
       name_prompt + options + TerminalRun("board.net", "a\rb", 0, 0, 2), 0},
      {"a name of - is the file ./-: only -o - is standard output", "corvane", board,
       "-\nn\nn\n", "", name_prompt + options + TerminalRun("board.net", "./-", 0, 0, 2), 0},
      {"dravelnet asks for the name only", "dravelnet", board, "out.net\ny\n", "",
       name_prompt + TerminalRun("board.net", "out.net", 0, 0, 1), 0},
      {"a closing box is one line with the program's title", "corvane", board, "out.wir\nn\nn\n",
       "init=4",
       name_prompt + options +
           "InitNetDLL(\"board.net\", \"out.wir\", null, 0) = 4\nInsertFileInPM(\"out.wir\") = 0\n"
           "GetLogSeverity() = 0\nCorvane: Netlister reported errors -- check Session Log\n",
       1},
      // The run options of the command line are the answers' defaults, and only the library's
      // own arguments reach it.
      {"options on the command line make yes the default", "corvane",
       {"--sort-nets", "--omit-grid-array-pins", "board.net"}, "out.wir\n\n\n", "",
       name_prompt +
           "Sort Nets by Net Name [Y/n]: Do not output pin numbers for Grid Array parts [Y/n]: " +
           TerminalRun("board.net", "out.wir", 1, 1, 2),
       0},
      {"n and no say no to a default of yes; other answers keep it", "corvane",
       {"--omit-grid-array-pins", "--sort-nets", "board.net"}, "out.wir\nNo\nx\n", "",
       name_prompt +
           "Sort Nets by Net Name [Y/n]: Do not output pin numbers for Grid Array parts [Y/n]: " +
           TerminalRun("board.net", "out.wir", 0, 1, 2),
       0},
      {"end of input takes each default", "corvane", {"--omit-grid-array-pins", "board.net"},
       "out.wir\n", "",
       name_prompt +
           "Sort Nets by Net Name [y/N]: \nDo not output pin numbers for Grid Array parts "
           "[Y/n]: \n" +
           TerminalRun("board.net", "out.wir", 0, 1, 2),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run = Drive({std::string("FRAME_FORM=") + c.form, "FRAME_SCRIPT=" + c.script},
                                c.args, c.input, FRAME_DRIVER, dir.path());
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

// With the output named on the command line the program asks nothing and reads no input: the
// run is the one the terminal form starts after its answers, with the same library calls.
TEST(OutputOption, RunsAtOnceAsOkWould) {
  TempDir dir;
  testing_support::WriteFile(dir.File("board.net"), "");
  // A name that starts with a dash can only be given after "--", which one of the cases does.
  testing_support::WriteFile(dir.File("-board.net"), "");
  struct Case {
    const char* why;
    const char* form;
    std::vector<std::string> args;
    std::string script;
    std::string out;
    int exit_status;
  };
  // In the case with every form, --sort-nets, --omit-grid-array-pins and -oout.wir are taken out
  // and show up as sort=1, omit=1 and the output name. The rest reaches the library in its given
  // order, with "--log=my log.txt" rewritten as --log "my log.txt" and the "--" kept, so that
  // -board.net is still read as a design.
  const Case cases[] = {
      {"a plain run", "corvane", {"--output", "out.wir", "board.net"}, "",
       TerminalRun("board.net", "out.wir", 0, 0, 2), 0},
      {"the run options and every form of the library's options", "corvane",
       {"--log=my log.txt", "--sort-nets", "-oout.wir", "--project", "p.lst",
        "--omit-grid-array-pins", "--", "-board.net"},
       "", TerminalRun("--log \"my log.txt\" --project p.lst -- -board.net", "out.wir", 1, 1, 2),
       0},
      {"dravelnet hands over once", "dravelnet", {"board.net", "--output=out.net"}, "",
       TerminalRun("board.net", "out.net", 0, 0, 1), 0},
      {"the closing box is the terminal form's line", "corvane", {"-o", "out.wir", "board.net"},
       "report=99:W",
       "InitNetDLL(\"board.net\", \"out.wir\", null, 0) = 0\nGetNetCount() = 0\n"
       "BeginNetlist sort=0 omit=0\nAfterHeader\nReportSeverity(99, \"W\") -> \"W\"\n"
       "EndNetlist\nNetDLLCleanup() = 0\nInsertFileInPM(\"out.wir\") = 0\n"
       "GetLogSeverity() = 0\nCorvane: Netlister reported warnings -- check Session Log\n"
       "InsertFileInPM(\"out.wir\") = 0\n",
       0},
      {"and the exit status is the run's", "dravelnet", {"-o", "out.net", "board.net"}, "init=1",
       "InitNetDLL(\"board.net\", \"out.net\", null, 0) = 1\nInsertFileInPM(\"out.net\") = 0\n"
       "GetLogSeverity() = 0\ndravelnet: Netlister reported errors -- check Session Log\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Answers on standard input that a prompt would take, and a display that a window would
    // need: neither may be used.
    const RunResult run = Drive({std::string("FRAME_FORM=") + c.form, "FRAME_SCRIPT=" + c.script,
                                 "QT_QPA_PLATFORM=offscreen"},
                                c.args, "typed.wir\ny\ny\n", FRAME_DRIVER, dir.path());
    // A prompt would show up here as extra text, and an answer read from the input would put
    // typed.wir in place of the expected output name.
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

// With -o - the netlist has standard output to itself: the library is handed "-", and the
// closing box goes to standard error.
TEST(OutputOption, ToStandardOutputTheClosingBoxGoesToStandardError) {
  TempDir dir;
  testing_support::WriteFile(dir.File("board.net"), "");
  struct Case {
    const char* why;
    const char* form;
    std::string script;
    std::string box;
    int exit_status;
  };
  const Case cases[] = {
      {"warnings", "corvane", "report=99:W",
       "Corvane: Netlister reported warnings -- check Session Log\n", 0},
      {"errors", "dravelnet", "report=99:E",
       "dravelnet: Netlister reported errors -- check Session Log\n", 1},
      {"no box for a clean run", "corvane", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run = Drive({std::string("FRAME_FORM=") + c.form, "FRAME_SCRIPT=" + c.script},
                                {"-o", "-", "board.net"}, "", FRAME_DRIVER, dir.path());
    EXPECT_EQ(run.out.find("InitNetDLL(\"board.net\", \"-\", null, 0) = 0\n"), 0u) << run.out;
    EXPECT_EQ(run.out.find("Netlister reported"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, c.box);
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

}  // namespace
