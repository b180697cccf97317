// The runs against failing outputs and endless inputs that only POSIX systems can make: full
// device nodes and file systems of the test's own, resource limits, other users and the
// symbolic-link rule of shared folders.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultRuns.h"
#include "OwnDevices.h"
#include "RunProgram.h"

// Whether this test runs in the address-sanitizer build (GCC and clang say so differently).
#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::Exists;
using testing_support::FullFileSystem;
using testing_support::OwnDevices;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::WriteFile;
using namespace fault_runs;

const std::string kPrlimit = "/usr/bin/prlimit";
const std::string kSetpriv = "/usr/bin/setpriv";

// A full disk is a device of the test's own, which a run that took it for a regular file would
// replace, and a file system of its own that the older output fills.
TEST(Faults, AFailedWriteEndsInOneErrorAndKeepsTheOlderFile) {
  TempDir dir;
  WriteFile(dir.File("file"), "a file, not a folder\n");
  fs::create_directory(dir.File("locked"));
  fs::create_directory(dir.File("filled"));
  const bool root = geteuid() == 0;
  const OwnDevices devices;
  const std::string full = devices.Full();
  const FullFileSystem filled(dir.File("filled"));

  struct Case {
    const char* why;
    const Program& program;
    std::string output;
    std::string log;
  };
  const Case cases[] = {
      {"the disk is full", kCorvane, full,
       kCorvane.log + "ERROR: cannot write '" + full + "': No space left on device\n"},
      {"the disk is full under dravelnet", kDravelnet, full,
       kDravelnet.log + "ERROR: cannot write '" + full + "': No space left on device\n"},
      {"the file system is full", kDravelnet, "filled/out.net",
       kDravelnet.log + "ERROR: cannot write 'filled/out.net': No space left on device\n"},
      {"the output folder is missing", kDravelnet, "nowhere/out.net",
       "ERROR: cannot create 'nowhere/out.net': No such file or directory\n"},
      {"the output folder's path goes through a file", kDravelnet, "file/out.net",
       "ERROR: cannot create 'file/out.net': Not a directory\n"},
      {"the output folder is read-only", kDravelnet, "locked/out.net",
       "ERROR: cannot create 'locked/out.net': Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const bool locked = c.output.rfind("locked/", 0) == 0;
    // Root writes into a read-only folder; the path through a file stands in for it there.
    if (locked && root) {
      std::cout << "[   NOTE   ] running as root: the read-only folder case is left out\n";
      continue;
    }
    const bool on_filled = c.output.rfind("filled/", 0) == 0;
    if (c.output == full && !devices.lack().empty()) continue;
    if (on_filled && !filled.lack().empty()) continue;
    if (locked) chmod(dir.File("locked").c_str(), 0500);
    const RunResult run = RunFailing(c.program, dir, kBoard, c.output);
    EXPECT_EQ(run.err, c.log);
    if (on_filled) {
      EXPECT_EQ(Entries(dir.File("filled")), std::set<std::string>{"out.net"});
    }
    if (locked) {
      EXPECT_EQ(Entries(dir.File("locked")), std::set<std::string>{"out.net"});
      chmod(dir.File("locked").c_str(), 0700);
    }
  }
  EXPECT_EQ(devices.Replaced(), "");
  std::string left_out;
  if (!devices.lack().empty()) left_out = "the rows of a full device: " + devices.lack();
  if (!filled.lack().empty()) {
    left_out += (left_out.empty() ? "" : "; ") + std::string("the row of a full file system: ") +
                filled.lack();
  }
  if (!left_out.empty()) GTEST_SKIP() << "left out " << left_out;
}

// At the file-size limit the system sends SIGXFSZ, which must not kill the run: the write
// fails with "File too large" and is reported like any other.
TEST(Faults, TheFileSizeLimitIsAWriteErrorNotAKill) {
  if (access(kPrlimit.c_str(), X_OK) != 0) GTEST_SKIP() << kPrlimit << " is missing";
  TempDir dir;
  // The limit holds for the captured standard streams too, so it leaves them room.
  const std::string medium = dir.File("medium.net");
  WriteFile(medium, LargeDesign(300));
  const std::string large = dir.File("large.net");
  WriteFile(large, LargeDesign(20000));

  struct Case {
    const char* why;
    const Program& program;
    std::string design;
    std::string limit;
  };
  const Case cases[] = {
      {"reached by the last block", kCorvane, medium, "--fsize=16384"},
      {"reached part-way", kCorvane, large, "--fsize=1100000"},
      {"reached part-way under dravelnet", kDravelnet, large, "--fsize=1100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RunResult run =
        RunFailing(c.program, dir, c.design, c.program.output, {c.limit}, kPrlimit);
    EXPECT_EQ(run.err,
              c.program.log + "ERROR: cannot write '" + c.program.output + "': File too large\n");
  }

  // The same large design writes in full without the limit, so the limit was what failed.
  const RunResult whole = RunProgram(kDravelnet.path, {large}, "whole.net\n", dir.path());
  EXPECT_EQ(whole.err, kDravelnet.log);
  EXPECT_EQ(whole.exit_status, 0);
  EXPECT_GT(fs::file_size(dir.File("whole.net")), 1100000u);

  // On standard output what went out cannot be taken back: the blocks before the limit stay,
  // and the error line and the status say that the netlist there is cut.
  const RunResult cut = RunProgram(
      kPrlimit,
      {"--fsize=1100000", "/bin/sh", "-c", "exec \"$0\" -o - \"$1\" > cut.net", kDravelnet.path,
       large},
      "", dir.path());
  EXPECT_EQ(cut.out, "");
  EXPECT_EQ(cut.err, kDravelnet.log +
                         "ERROR: cannot write to standard output: File too large; what reached it "
                         "is not the whole netlist\n"
                         "dravelnet: Netlister reported errors -- check Session Log\n");
  EXPECT_EQ(cut.exit_status, 1);
  const std::string written = ReadFile(dir.File("cut.net"));
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), fs::file_size(dir.File("whole.net")));
  EXPECT_TRUE(ReadFile(dir.File("whole.net")).starts_with(written)) << "a cut, not a change";
}

// A project list that is a device reading without end (or a FIFO nobody closes) must not be
// read into memory until it runs out; the netlist itself is written all the same. The device is
// the test's own.
TEST(Faults, AProjectListThatNeverEndsIsNotReadWhole) {
#if defined(FAULTS_UNDER_ASAN)
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
  if (access(kPrlimit.c_str(), X_OK) != 0) GTEST_SKIP() << kPrlimit << " is missing";
  const OwnDevices devices;
  if (!devices.lack().empty()) GTEST_SKIP() << devices.lack();
  TempDir dir;
  // The limit keeps a faulty library from taking the machine's memory with it.
  const RunResult run = RunProgram(
      kPrlimit, {"--as=2000000000", kDravelnet.path, "--project", devices.Zero(), kBoard},
      "out.net\n", dir.path());
  // The hand-over failed, so the run did not do all it was asked to.
  EXPECT_EQ(run.out, kDravelnet.errors_box);
  EXPECT_EQ(run.err, kDravelnet.log + "ERROR: cannot read project list '" + devices.Zero() +
                         "': it is not a regular file\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Exists(dir.File("out.net")));
  EXPECT_EQ(devices.Replaced(), "");
#endif
}

// Who owns a file that a case below makes.
enum class Owner { kUser, kOther, kSuperuser };

// The user that the runs below are made as. Permissions do not bind the superuser, so under it
// each run drops to `nobody` through setpriv, and the files of other users are made with
// chown; any other user runs them as itself and cannot make another user's files.
class UnprivilegedUser {
 public:
  static constexpr uid_t kNobody = 65534;
  static constexpr uid_t kOtherUser = 65533;  // owns the files "another user" made
  static constexpr const char* kRunBoard = "board.net";

  UnprivilegedUser()
      : superuser_(geteuid() == 0),
        uid_(superuser_ ? kNobody : geteuid()),
        gid_(superuser_ ? kNobody : getegid()) {}

  /// Why no unprivileged run can be made here; empty when one can.
  std::string Lack() const {
    if (!superuser_) return "";
    if (access(kSetpriv.c_str(), X_OK) != 0) return kSetpriv + " is missing";
    // A build tree in the superuser's home, say, is out of this user's reach.
    const RunResult probe = RunProgram(kSetpriv, {"--reuid=" + std::to_string(uid_),
                                                  "--regid=" + std::to_string(gid_),
                                                  "--clear-groups", "/usr/bin/test", "-r",
                                                  kCorvane.path},
                                       "", "");
    if (probe.exit_status != 0) {
      return std::string(kCorvane.path) + " is out of reach of uid " + std::to_string(uid_);
    }
    return "";
  }
  uid_t uid() const { return uid_; }
  /// Whether files of `owner` can be made here.
  bool CanMake(Owner owner) const { return superuser_ || owner == Owner::kUser; }
  /// Gives `path` itself (a link, not what it names) to `owner`.
  void Give(const std::string& path, Owner owner) const {
    if (!superuser_) return;
    const uid_t uid = owner == Owner::kUser ? uid_ : owner == Owner::kOther ? kOtherUser : 0;
    const gid_t gid = owner == Owner::kUser ? gid_ : owner == Owner::kOther ? kOtherUser : 0;
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  }
  /// Gives the folder of a run to this user, with a copy of the board in it: the source tree
  /// may lie where this user cannot reach, such as the superuser's home.
  void Prepare(const TempDir& dir) const {
    Give(dir.path(), Owner::kUser);
    ASSERT_TRUE(fs::copy_file(kBoard, dir.File(kRunBoard)));
    ASSERT_EQ(chmod(dir.File(kRunBoard).c_str(), 0644), 0);
  }
  /// Runs `program` on the board as this user in `dir`, made by Prepare, writing `output`.
  RunResult Run(const Program& program, const TempDir& dir, const std::string& output) const {
    std::vector<std::string> args;
    if (superuser_) {
      args = {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
              "--clear-groups", program.path};
    }
    args.push_back(dir.File(kRunBoard));
    return RunProgram(superuser_ ? kSetpriv : program.path, args, output + program.answers,
                      dir.path());
  }

 private:
  bool superuser_;
  uid_t uid_;
  gid_t gid_;
};

// "file 0644 65534": what Tree tells of one name.
std::string TreeEntry(const char* type, mode_t mode, uid_t owner) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %04o %u", type, static_cast<unsigned>(mode & 07777),
                static_cast<unsigned>(owner));
  return text;
}

// Every name in `folder` and below, with its type, mode and owner: a temporary file left
// behind, or a file replaced by one of another owner or mode, shows as a change.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    const char* type = S_ISLNK(info.st_mode) ? "link" : S_ISDIR(info.st_mode) ? "folder" : "file";
    tree[fs::relative(entry.path(), folder).string()] =
        TreeEntry(type, info.st_mode, info.st_uid);
  }
  return tree;
}

// The output's folder is tried before the design is read, so a folder the user may not write
// is told at once: here before a design that would fail only at its end, as a long read would.
// Permissions do not bind the superuser, so the run is made as another user there.
TEST(Faults, AnOutputFolderTheUserMayNotWriteIsToldBeforeTheDesignIsRead) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  for (const Program* program : {&kCorvane, &kDravelnet}) {
    SCOPED_TRACE(program->path);
    TempDir dir;
    user.Prepare(dir);
    const std::string board = ReadFile(kBoard);
    WriteFile(dir.File(UnprivilegedUser::kRunBoard), board.substr(0, board.size() - 3));
    fs::create_directory(dir.File("locked"));
    user.Give(dir.File("locked"), Owner::kUser);
    chmod(dir.File("locked").c_str(), 0500);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = user.Run(*program, dir, "locked/" + program->output);
    EXPECT_EQ(run.err,
              "ERROR: cannot create 'locked/" + program->output + "': Permission denied\n");
    EXPECT_EQ(run.out, program->errors_box);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(Tree(dir.path()), before);
    chmod(dir.File("locked").c_str(), 0700);
  }
}

// The rename that puts an output in place needs only the folder's permission, so it would
// replace a file that the user may not write; such a file is refused as unwritable, and a file
// that is replaced keeps its mode.
TEST(Faults, AnOutputTheUserMayNotWriteIsRefused) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  struct Case {
    const char* why;
    const Program& program;
    Owner owner;  // of the older output
    mode_t mode;  // of the older output
    bool refused;
  };
  const Case cases[] = {
      {"the user's own file, read-only", kCorvane, Owner::kUser, 0444, true},
      {"another user's file that only its owner may write", kDravelnet, Owner::kOther, 0644, true},
      {"the superuser's file that only its owner may write", kCorvane, Owner::kSuperuser, 0644,
       true},
      {"another user's file that anyone may write", kCorvane, Owner::kOther, 0666, false},
      {"the user's own file, private", kDravelnet, Owner::kUser, 0600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!user.CanMake(c.owner)) {
      std::cout << "[   NOTE   ] not the superuser: '" << c.why << "' is left out\n";
      continue;
    }
    TempDir dir;
    user.Prepare(dir);
    const std::string output = dir.File(c.program.output);
    WriteFile(output, kOlderOutput);
    user.Give(output, c.owner);
    chmod(output.c_str(), c.mode);
    std::map<std::string, std::string> expected = Tree(dir.path());

    const RunResult run = user.Run(c.program, dir, c.program.output);
    if (c.refused) {
      EXPECT_EQ(run.err, "ERROR: cannot write '" + c.program.output + "': Permission denied\n");
      EXPECT_EQ(run.out, c.program.errors_box);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(ReadFile(output), kOlderOutput);
    } else {
      EXPECT_EQ(run.err, c.program.log);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(output), kOlderOutput);
      // The new file is the user's, with the older file's mode.
      expected[c.program.output] = TreeEntry("file", c.mode, user.uid());
    }
    EXPECT_EQ(Tree(dir.path()), expected);
  }
}

// A symbolic link as the output is followed and the file it names replaced, as opening it
// would. In a sticky folder that every user may write, such as /tmp, another user may plant
// one there to make the user's run overwrite a file of the user's own; the kernel does not
// follow such a link (fs.protected_symlinks), and neither does the run.
TEST(Faults, ALinkPlantedInASharedFolderIsRefused) {
  const UnprivilegedUser user;
  if (!user.Lack().empty()) GTEST_SKIP() << user.Lack();
  struct Case {
    const char* why;
    const Program& program;
    mode_t folder_mode;  // of the folder `shared`, which the superuser owns
    Owner link_owner;    // of the link `shared/link` to the user's file `mine/OUTPUT`
    bool through_own_link;  // the output is the user's own link to that link, not the link
    bool refused;
  };
  const Case cases[] = {
      {"another user's link in a sticky folder that anyone may write", kCorvane, 01777,
       Owner::kOther, false, true},
      {"the same link, reached through a link of the user's own", kDravelnet, 01777,
       Owner::kOther, true, true},
      {"the user's own link there", kCorvane, 01777, Owner::kUser, false, false},
      {"the folder owner's link there", kDravelnet, 01777, Owner::kSuperuser, false, false},
      {"another user's link in a folder that anyone may write, but not sticky", kCorvane, 0777,
       Owner::kOther, false, false},
      {"another user's link in a sticky folder that only its owner may write", kCorvane, 01755,
       Owner::kOther, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    if (!user.CanMake(c.link_owner) || !user.CanMake(Owner::kSuperuser)) {
      std::cout << "[   NOTE   ] not the superuser: '" << c.why << "' is left out\n";
      continue;
    }
    TempDir dir;
    user.Prepare(dir);
    fs::create_directory(dir.File("mine"));
    user.Give(dir.File("mine"), Owner::kUser);
    const std::string file = dir.File("mine/" + c.program.output);
    WriteFile(file, kOlderOutput);
    user.Give(file, Owner::kUser);
    fs::create_directory(dir.File("shared"));
    fs::create_symlink("../mine/" + c.program.output, dir.File("shared/link"));
    user.Give(dir.File("shared/link"), c.link_owner);
    std::string output = "shared/link";
    if (c.through_own_link) {
      output = "shared/" + c.program.output;
      fs::create_symlink("link", dir.File(output));
      user.Give(dir.File(output), Owner::kUser);
    }
    chmod(dir.File("shared").c_str(), c.folder_mode);
    const std::map<std::string, std::string> before = Tree(dir.path());

    const RunResult run = user.Run(c.program, dir, output);
    if (c.refused) {
      EXPECT_EQ(run.err, "ERROR: cannot write '" + output +
                             "': a symbolic link in a shared folder that another user owns\n");
      EXPECT_EQ(run.out, c.program.errors_box);
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(ReadFile(file), kOlderOutput);
    } else {
      EXPECT_EQ(run.err, c.program.log);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_NE(ReadFile(file), kOlderOutput);
    }
    // The links stay, and nothing is left beside the file.
    EXPECT_EQ(Tree(dir.path()), before);
  }
}

}  // namespace
