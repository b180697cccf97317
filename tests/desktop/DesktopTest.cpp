// The programs as the desktop menu and a file manager start them: an X display of their own,
// standard input and standard error that are no terminal, and a user who works the windows by
// the keyboard. The windows are found by their titles.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::FindOnPath;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::StartedProgram;
using testing_support::TempDir;

const std::string kOpenTitle = "Open KiCad Netlist";

struct Program {
  std::string path;
  std::string name;
  std::string box_title;  ///< the title of the closing boxes and the error box
  std::string caption;    ///< the dialog's
  std::string log;        ///< the session log of a run of the design
};

const Program kCorvane = {CORVANE_PROGRAM, "corvane", "Corvane",
                          "Netlist Generation for Corvane Format", "Initializing\nDone\n"};
const Program kDravelnet = {DRAVELNET_PROGRAM, "dravelnet", "dravelnet",
                            "Netlist Generation For Dravel", "Creating Netlist...\nDone\n"};

using testing_support::Entries;

// An X server of the test's own. Told to pick a display number that no other server holds, it
// names it once it takes clients, so tests that run side by side never share a display.
class Xvfb {
 public:
  Xvfb(const std::string& program, const std::string& log) {
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    // A server resets when its last client leaves, and turns clients away meanwhile; with no
    // window manager to stay connected, the programs' own look at the display before they
    // load the toolkit would be such a last client.
    std::vector<std::string> words = {program,    "-displayfd", "3", "-noreset", "-nolisten",
                                      "tcp",      "-screen",    "0", "1280x1024x24"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (started) {
      pid_ = pid;
      std::string number;
      char c = 0;
      while (read(ends[0], &c, 1) == 1 && c != '\n') number += c;
      if (!number.empty()) display_ = ":" + number;
    }
    close(ends[0]);
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  /// ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = FindOnPath("Xvfb");
    xdotool_ = FindOnPath("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    if (xdotool_.empty()) {
      GTEST_SKIP() << "xdotool is not installed (tools/install-deps installs it)";
    }
    server_ = std::make_unique<Xvfb>(xvfb, scratch_.File("xvfb.log"));
    ASSERT_FALSE(server_->display().empty()) << ReadFile(scratch_.File("xvfb.log"));
    for (const char* folder : {"home", "runtime", "work"}) {
      ASSERT_EQ(mkdir(scratch_.File(folder).c_str(), 0700), 0) << folder;
    }
    work_ = scratch_.File("work");
  }

  // What the desktop gives a program it starts: a display, a home and a runtime folder (here
  // the test's own), and no terminal. The toolkit's X11 plugin warns of its own races on a
  // display without a window manager; what the program says is what the tests read.
  // In a sanitizer build the sanitizers' options reach the programs too, with what the
  // libraries under the toolkit do set aside: their leaks, and the keyboard library's strndup
  // of a name exactly as long as its buffer, with no NUL after it, which the strict string
  // checks take for a read past the end.
  std::vector<std::string> Environment() const {
    std::vector<std::string> env = {"DISPLAY=" + server_->display(),
                                    "HOME=" + scratch_.File("home"),
                                    "XDG_RUNTIME_DIR=" + scratch_.File("runtime"),
                                    "PATH=/usr/bin:/bin", "QT_LOGGING_RULES=qt.qpa.xcb=false",
                                    "LSAN_OPTIONS=print_suppressions=0:suppressions=" DESKTOP_LEAK_SUPPRESSIONS};
    if (const char* value = std::getenv("ASAN_OPTIONS")) {
      env.push_back(std::string("ASAN_OPTIONS=") + value + ":strict_string_checks=0");
    }
    if (const char* value = std::getenv("UBSAN_OPTIONS")) {
      env.push_back(std::string("UBSAN_OPTIONS=") + value);
    }
    return env;
  }

  RunResult Xdotool(const std::vector<std::string>& args) const {
    return RunProgram(xdotool_, args, "", "", {"DISPLAY=" + server_->display()});
  }

  // The shown window titled `title`, once it shows; empty when none did for a long while.
  std::string WaitForWindow(const std::string& title) const {
    for (int poll = 0; poll < 600; ++poll) {
      const RunResult found = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
      if (found.exit_status == 0 && !found.out.empty()) {
        return found.out.substr(0, found.out.find('\n'));
      }
      usleep(50000);
    }
    return {};
  }

  // Gives `window` the keyboard, then presses `keys` (xdotool's names, such as shift+Tab).
  void Press(const std::string& window, const std::vector<std::string>& keys) const {
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exit_status, 0);
    std::vector<std::string> args = {"key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(Xdotool(args).exit_status, 0);
  }

  // Gives `window` the keyboard, then types `text`.
  void Type(const std::string& window, const std::string& text) const {
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exit_status, 0);
    ASSERT_EQ(Xdotool({"type", "--delay", "5", text}).exit_status, 0);
  }

  TempDir scratch_;
  std::string xdotool_;
  std::unique_ptr<Xvfb> server_;
  std::string work_;
};

// Started from the menu there is no design: the open dialog asks for one, and Cancel (Escape
// in the dialog) ends the program as the dialog's Cancel does, without a word.
TEST_F(Desktop, WithoutADesignTheOpenDialogAsksAndCancelEndsTheProgram) {
  for (const Program* p : {&kCorvane, &kDravelnet}) {
    SCOPED_TRACE(p->name);
    StartedProgram program(p->path, {}, "", work_, Environment());
    const std::string dialog = WaitForWindow(kOpenTitle);
    ASSERT_FALSE(dialog.empty()) << program.Finish(0).err;
    Press(dialog, {"Escape"});
    const RunResult run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(Entries(work_), std::set<std::string>{});
  }
}

// A design chosen in the open dialog goes on as if it had been named: the usual dialog, with
// the run options the command line gave, and the run of that design.
TEST_F(Desktop, ADesignChosenThereRunsOnToTheUsualDialog) {
  struct Case {
    const Program& program;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {kCorvane, {"--sort-nets"}},
      {kDravelnet, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.name);
    const std::string output = work_ + "/picked " + c.program.name + ".out";
    StartedProgram program(c.program.path, c.options, "", work_, Environment());
    const std::string open = WaitForWindow(kOpenTitle);
    ASSERT_FALSE(open.empty()) << program.Finish(0).err;
    Type(open, DESKTOP_DESIGN);
    Press(open, {"Return"});
    const std::string form = WaitForWindow(c.program.caption);
    ASSERT_FALSE(form.empty()) << program.Finish(0).err;
    // OK has the focus; the name box is the next control.
    Press(form, {"Tab"});
    Type(form, output);
    Press(form, {"shift+Tab", "space"});
    const RunResult run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.program.log);
    EXPECT_EQ(run.exit_status, 0);

    // What a batch run of the named design with the same options writes.
    std::vector<std::string> batch = c.options;
    batch.insert(batch.end(), {"-o", work_ + "/batch.out", DESKTOP_DESIGN});
    ASSERT_EQ(RunProgram(c.program.path, batch, "").exit_status, 0);
    EXPECT_NE(ReadFile(output), "");
    EXPECT_EQ(ReadFile(output), ReadFile(work_ + "/batch.out"));
    if (!c.options.empty()) {
      ASSERT_EQ(RunProgram(c.program.path, {"-o", work_ + "/plain.out", DESKTOP_DESIGN}, "")
                    .exit_status,
                0);
      EXPECT_NE(ReadFile(output), ReadFile(work_ + "/plain.out")) << "the options were lost";
    }
  }
}

// Started from the desktop, a fault in the command line or a design that cannot be opened is
// shown in an error box with the program's title, as well as printed; OK ends the program
// with the status it would have had.
TEST_F(Desktop, AFailureBeforeTheWindowShowsTheErrorBox) {
  struct Case {
    const char* why;
    const Program& program;
    std::vector<std::string> args;
    std::string err;
    int exit_status;
  };
  const std::string missing = work_ + "/missing.net";
  const Case cases[] = {
      {"a usage error", kCorvane, {"--bogus", DESKTOP_DESIGN},
       "corvane: unknown option '--bogus'\nTry 'corvane --help' for more information.\n", 2},
      {"a fault beside the missing design", kDravelnet, {"--log"},
       "dravelnet: option '--log' needs a file name\n"
       "Try 'dravelnet --help' for more information.\n",
       2},
      {"a design that cannot be opened", kDravelnet, {missing},
       "ERROR: " + missing + ": cannot read: No such file or directory\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StartedProgram program(c.program.path, c.args, "", work_, Environment());
    const std::string box = WaitForWindow(c.program.box_title);
    ASSERT_FALSE(box.empty()) << program.Finish(0).err;
    Press(box, {"Return"});
    const RunResult run = program.Finish();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(Entries(work_), std::set<std::string>{});
  }
}

// A batch run never shows a window, and neither does a start from a terminal: each of these
// ends by itself, where a window would hold it up until the guard killed it.
TEST_F(Desktop, ABatchRunOrATerminalShowsNoWindow) {
  const std::string missing = work_ + "/missing.net";
  const std::string script = FindOnPath("script");
  struct Case {
    const char* why;
    const Program& program;
    std::vector<std::string> args;
    bool on_a_terminal;
    std::string out, err;
    int exit_status;
  };
  const Case cases[] = {
      {"a usage error with --output", kCorvane, {"--bogus", "-o", "x.wir", DESKTOP_DESIGN}, false,
       "", "corvane: unknown option '--bogus'\nTry 'corvane --help' for more information.\n",
       2},
      {"no design with --output", kDravelnet, {"--output=x.dnl"}, false, "",
       "dravelnet: no design file named\nTry 'dravelnet --help' for more information.\n", 2},
      {"--output without its value", kDravelnet, {"--output"}, false, "",
       "dravelnet: option '--output' needs a file name\n"
       "Try 'dravelnet --help' for more information.\n",
       2},
      {"a design that cannot be opened with --output", kCorvane, {"-o", "x.wir", missing},
       false, "", "ERROR: " + missing + ": cannot read: No such file or directory\n", 1},
      // On a terminal the line is read where it is printed.
      {"no design from a terminal", kCorvane, {}, true,
       "corvane: no design file named\r\nTry 'corvane --help' for more information.\r\n", "",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string path = c.program.path;
    std::vector<std::string> args = c.args;
    if (c.on_a_terminal) {
      if (script.empty()) {
        ADD_FAILURE() << "script (util-linux) is not installed";
        continue;
      }
      // script runs the program with all three streams on a terminal of its own.
      std::string command = path;
      for (const std::string& arg : args) command += " '" + arg + "'";
      path = script;
      args = {"--quiet", "--return", "--command", command, "/dev/null"};
    }
    StartedProgram program(path, args, "", work_, Environment());
    const RunResult run = program.Finish(30);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(Entries(work_), std::set<std::string>{});
  }
}

}  // namespace
