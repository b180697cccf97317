// The programs where no window can show (wine without a display, a service, an SSH session):
// the terminal form asks instead, after one line that says so; and the two ways a program is
// started, the windows program (.exe) and its console twin (.com), print through the pipes
// their parent gave them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Desktop.h"

namespace {

using namespace desktop;

const std::wstring kDesign = WindowsPath(DESKTOP_DESIGN);

// Runs each program twice in one folder, first answering its questions through standard input,
// then in batch with the same choices, and expects equal files.
TEST(NoDisplay, TheTerminalFormAsksAfterOneLine) {
  struct Case {
    const char* why;
    std::wstring program;
    std::vector<std::wstring> args;
    std::string answers;
    std::string out, err;
    // Must say what `answers` says: for corvane, "y" then "n" sorts the nets and keeps the pin
    // numbers, so `--sort-nets` stands alone.
    std::vector<std::wstring> batch_options;
  };
  const Case cases[] = {
      {"corvane", WindowsPath(CORVANE_PROGRAM), {kDesign}, "out.txt\ny\nn\n",
       "Output Filename: Sort Nets by Net Name [y/N]: "
       "Do not output pin numbers for Grid Array parts [y/N]: ",
       "corvane: cannot show the dialog window (no window can be made on this desktop), asking "
       "on the terminal\nInitializing\nDone\n",
       {L"--sort-nets"}},
      {"dravelnet", WindowsPath(DRAVELNET_PROGRAM), {kDesign}, "out.txt\n", "Output Filename: ",
       "dravelnet: cannot show the dialog window (no window can be made on this desktop), "
       "asking on the terminal\nCreating Netlist...\nDone\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // New for each case, so no earlier out.txt can pass for this one's. Declared before `program`,
    // it is removed after the program has ended.
    TempFolder work;
    Started program(c.program, c.args, c.answers, work.path());
    const Finished run = program.Finish();
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, 0);

    std::vector<std::wstring> batch = c.batch_options;
    // Relative names land in `work`, the folder the program is started in.
    batch.insert(batch.end(), {L"-o", L"batch.txt", kDesign});
    EXPECT_EQ(Started(c.program, batch, "", work.path()).Finish().exit_status, 0);
    // Two empty files would also compare equal below.
    EXPECT_NE(FileText(work.path() / L"out.txt"), "");
    EXPECT_EQ(FileText(work.path() / L"out.txt"), FileText(work.path() / L"batch.txt"));
  }
}

// Each run gets empty input, so a program that asked something would read the end of input at
// once.
TEST(NoDisplay, BothStartsPrintThroughThePipesTheyAreGiven) {
  struct Case {
    const char* why;
    std::wstring program;
    std::vector<std::wstring> args;
    std::string out, err;
    int exit_status;
  };
  const Case cases[] = {
      {"the windows program", WindowsPath(CORVANE_PROGRAM), {L"--version"}, "corvane 1.0.0\n",
       "", 0},
      {"the console program", WindowsPath(CORVANE_CONSOLE_PROGRAM), {L"--version"},
       "corvane 1.0.0\n", "", 0},
      {"a usage error of the console program", WindowsPath(CORVANE_CONSOLE_PROGRAM), {L"-x"},
       "", "corvane: unknown option '-x'\nTry 'corvane --help' for more information.\n", 2},
      {"a batch run of the windows program", WindowsPath(CORVANE_PROGRAM),
       {L"-o", L"-", kDesign}, "", "Initializing\nDone\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder work;
    const Finished run = Started(c.program, c.args, "", work.path()).Finish();
    // Three arguments mark the batch run, whose `-o -` puts the netlist on standard output. Only a
    // name within it is looked for, and the case's `out` is not compared. Another case with three
    // arguments would land here too.
    if (c.args.size() == 3) {
      EXPECT_NE(run.out.find("Tiny"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.exit_status);
  }
}

}  // namespace
