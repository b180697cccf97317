// The session against what only POSIX systems have: descriptors 0 and 1 replaced under the
// process, fifos, modes and the umask, symbolic links, read-only folders that bind, the
// file-size limit, device nodes, guard pages, and the syncs, watched through fsync.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OwnDevices.h"
#include "SessionTestFixture.h"

namespace {

// What a test asks of the syncs below.
struct SyncWatch {
  std::string output;  ///< the output whose state each sync notes; empty: none is noted
  std::string record;  ///< what each sync met
  bool fail_file = false;    ///< a file's sync fails, as on a failing disk
  bool fail_folder = false;  ///< a folder's sync fails
  off_t file_bytes = -1;     ///< the size of the file at its latest sync
};
SyncWatch sync_watch;

// The state of the file at `path`: its content, "folder" or "none".
std::string StateOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "none";
  if (S_ISDIR(info.st_mode)) return "folder";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// This definition takes the place of the C library's fsync for the session code linked into
// this test program, so that a test can see what each sync met (the output as it was at that
// moment, and whether a folder's sync was of the output's own folder) and can make a sync fail
// as a failing disk would.
extern "C" int fsync(int fd) {
  struct stat info {};
  const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  if (!folder) sync_watch.file_bytes = info.st_size;
  if (!sync_watch.output.empty()) {
    std::string entry = folder ? "folder" : "file";
    if (folder) {
      struct stat parent {};
      const std::string path = std::filesystem::path(sync_watch.output).parent_path();
      if (::stat(path.c_str(), &parent) != 0 || parent.st_dev != info.st_dev ||
          parent.st_ino != info.st_ino) {
        entry += " elsewhere";
      }
    }
    sync_watch.record += entry + "(" + StateOf(sync_watch.output) + ") ";
  }
  if (folder ? sync_watch.fail_folder : sync_watch.fail_file) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace quorbel {
namespace {

using namespace session_testing;

// The tests that watch the syncs, which start and end with nothing asked of them.
class SessionSyncTest : public SessionTest {
 protected:
  void TearDown() override {
    sync_watch = SyncWatch();
    SessionTest::TearDown();
  }
};

class WriterSyncTest : public WriterTest {
 protected:
  void TearDown() override {
    sync_watch = SyncWatch();
    WriterTest::TearDown();
  }
};

// A caller that frees a fitted buffer and hands over a text at its address that ends right
// before memory it may not read: the length that was tried must not be read past the page.
TEST_F(SessionTest, WriteStringReadsNoPageTheTextDoesNotReach) {
  const long page = sysconf(_SC_PAGESIZE);
  char* pages = static_cast<char*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, pages);
  char* buffer = pages + page - 4;  // a symbol buffer across the two pages
  ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
  std::strcpy(buffer, "ab");
  s().PadSpaces(buffer, 20);
  ASSERT_EQ(0, mprotect(pages + page, page, PROT_NONE));  // the buffer's end is gone
  std::strcpy(buffer, "ab");
  EXPECT_EQ(0, s().WriteString(1, buffer));
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_EQ("ab", ReadFile(Path("out.txt")));
  munmap(pages, 2 * page);
}

// Descriptor `fd` of the process as the test makes it for a while: `to`, or closed for -1.
class DescriptorAs {
 public:
  DescriptorAs(int fd, int to) : fd_(fd), saved_(fcntl(fd, F_DUPFD_CLOEXEC, 0)) {
    if (to >= 0) {
      dup2(to, fd);
    } else {
      close(fd);
    }
  }
  ~DescriptorAs() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
    }
  }
  DescriptorAs(const DescriptorAs&) = delete;
  DescriptorAs& operator=(const DescriptorAs&) = delete;

 private:
  int fd_;
  int saved_;
};

// The output "-" is standard output, written where it stands: no temporary file, no rename,
// nothing for a project list; the design "-" is standard input.
TEST_F(SessionTest, DashIsStandardOutputAsTheOutputAndStandardInputAsTheDesign) {
  WriteFile(Path("stdout"), "before\n");
  WriteFile(Path("list.txt"), "");
  const int out = open(Path("stdout").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int in = open(kWalkDesign.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(out, 0);
  ASSERT_GE(in, 0);
  {
    const DescriptorAs standard_output(1, out);
    const DescriptorAs standard_input(0, in);
    ASSERT_EQ(0, Open("--log " + Path("run.log") + " --project " + Path("list.txt") + " -", "-"));
    EXPECT_EQ(4, s().GetNetCount());
    s().WriteString(1, "netlist");
    s().WriteCrLf(1);
    EXPECT_EQ("list.txt run.log stdout ", Listing(folder_)) << "no temporary file";
    EXPECT_EQ(0, s().NetDLLCleanup());
    EXPECT_EQ(0, s().InsertFileInPM("-"));
  }
  EXPECT_EQ("before\nnetlist\r\n", ReadFile(Path("stdout")));  // appended where it stood
  EXPECT_EQ("", ReadFile(Path("list.txt")));
  EXPECT_EQ("", Console());
  const std::regex heading(
      "[-0-9T:+]{25} [^ ]+: design \\(standard input\\), output \\(standard output\\)\n");
  EXPECT_TRUE(std::regex_match(ReadFile(Path("run.log")), heading)) << ReadFile(Path("run.log"));

  // A failed write cannot be taken back: the error says the netlist that went out is cut.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    const DescriptorAs standard_output(1, full);
    ASSERT_EQ(0, Open(kWalkDesign, "-"));
    s().WriteString(1, "netlist");
    EXPECT_NE(0, s().NetDLLCleanup());
  }
  EXPECT_EQ("ERROR: cannot write to standard output: No space left on device; what reached it "
            "is not the whole netlist\n",
            Console());
  ClearConsole();
  {
    const DescriptorAs standard_output(1, -1);
    EXPECT_NE(0, Open(kWalkDesign, "-"));
  }
  EXPECT_EQ("ERROR: cannot write to standard output: Bad file descriptor\n", Console());
  ClearConsole();

  // Standard input and output as one file are one of the four files; as pipes they are not.
  const int both = open(Path("stdout").c_str(), O_RDWR | O_CLOEXEC);
  int pipe_ends[2];
  ASSERT_EQ(0, pipe2(pipe_ends, O_CLOEXEC));
  {
    const DescriptorAs standard_output(1, both);
    const DescriptorAs standard_input(0, both);
    EXPECT_NE(0, Open("-", "-"));
    EXPECT_EQ("ERROR: output file '-' is the design file '-'\n", Console());
    ClearConsole();
    EXPECT_NE(0, Open("--log " + Path("stdout") + " " + kWalkDesign, "-"));
    EXPECT_EQ("ERROR: output file '-' is the log file '" + Path("stdout") + "'\n", Console());
    ClearConsole();
  }
  {
    // Standard output on the pipe's far end of a second pipe, so that the one standard input
    // reads ends once its writer is closed.
    int other[2];
    ASSERT_EQ(0, pipe2(other, O_CLOEXEC));
    const DescriptorAs standard_output(1, other[1]);
    const DescriptorAs standard_input(0, pipe_ends[0]);
    ASSERT_EQ(static_cast<ssize_t>(ReadFile(kWalkDesign).size()),
              write(pipe_ends[1], ReadFile(kWalkDesign).data(), ReadFile(kWalkDesign).size()));
    close(pipe_ends[1]);
    ASSERT_EQ(0, Open("-", "-"));
    EXPECT_EQ(4, s().GetNetCount());
    s().WriteString(1, "piped");
    EXPECT_EQ(0, s().NetDLLCleanup());
    char got[16] = {};
    EXPECT_EQ(5, read(other[0], got, sizeof got));
    EXPECT_EQ("piped", std::string(got));
    close(other[0]);
    close(other[1]);
  }
  EXPECT_EQ("", Console());
  EXPECT_EQ("before\nnetlist\r\n", ReadFile(Path("stdout")));
  for (const int fd : {out, in, full, both, pipe_ends[0]}) close(fd);
}

TEST_F(SessionTest, OutputIsReplacedOnlyWhenComplete) {
  // A file being replaced keeps its mode, here one that the umask would not give a new file;
  // a new one gets what the umask leaves of 0666.
  WriteFile(Path("old.txt"), "old\n");
  chmod(Path("old.txt").c_str(), 0600);
  const mode_t saved_umask = umask(027);
  ASSERT_EQ(0, Open(kWalkDesign, Path("old.txt")));
  s().WriteString(1, "new");
  EXPECT_EQ("old\n", ReadFile(Path("old.txt")));
  EXPECT_EQ(0, s().NetDLLCleanup());
  ASSERT_EQ(0, Open(kWalkDesign, Path("fresh.txt")));
  EXPECT_EQ(0, s().NetDLLCleanup());
  umask(saved_umask);
  struct stat info {};
  ASSERT_EQ(0, stat(Path("old.txt").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
  ASSERT_EQ(0, stat(Path("fresh.txt").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ("new", ReadFile(Path("old.txt")));

  // Replacing through a symbolic link replaces the file it names and keeps the link.
  fs::create_symlink("old.txt", Path("link.txt"));
  ASSERT_EQ(0, Open(kWalkDesign, Path("link.txt")));
  s().WriteString(1, "linked");
  EXPECT_EQ(0, s().NetDLLCleanup());
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ("linked", ReadFile(Path("old.txt")));

  // A session that never ends leaves the old file and no temporary one.
  ASSERT_EQ(0, Open(kWalkDesign, Path("old.txt")));
  s().WriteString(1, "lost");
  session_.reset();
  EXPECT_EQ("linked", ReadFile(Path("old.txt")));
  EXPECT_EQ("fresh.txt link.txt old.txt ", Listing(folder_));
  EXPECT_EQ("", Console());
}

TEST_F(SessionTest, PipesAreWrittenInPlace) {
  // Renaming over a pipe or a device would replace the node itself, not feed it.
  ASSERT_EQ(0, mkfifo(Path("pipe").c_str(), 0644));
  const int reader = open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(0, Open(kWalkDesign, Path("pipe")));
  s().WriteString(1, "through");
  EXPECT_EQ(0, s().NetDLLCleanup());
  char got[16] = {};
  EXPECT_EQ(7, read(reader, got, sizeof got));
  close(reader);
  EXPECT_EQ("through", std::string(got));
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_EQ("pipe ", Listing(folder_));
}

// The names in `folder` and below, each file with its content: "a=text b/c=text".
std::string Tree(const std::string& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) continue;
    entries.push_back(fs::relative(entry.path(), folder).string() + "=" +
                      ReadFile(entry.path().string()));
  }
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
  return text;
}

// The end of a run, once the netlist is written, each case's fault put between the last write
// and the cleanup, through both ways of making the temporary file: nameless, and named from
// the start as on file systems without O_TMPFILE. The file reaches the disk before it takes
// the output's name and the folder after it; a failure before the rename leaves the older
// output as it was and nothing beside it.
TEST_F(SessionSyncTest, TheCleanupSyncsTheOutputAndAFailureLeavesNothingBehind) {
  struct Case {
    const char* why;
    std::function<void(const std::string& output)> fault;
    std::string log;    // $T stands for the output's folder
    std::string syncs;  // what each sync met (see fsync above)
    std::string after;  // the output's folder afterwards (see Tree)
  };
  const Case cases[] = {
      {"nothing goes wrong", [](const std::string&) {}, "", "file(old) folder(new) ",
       "out.txt=new"},
      {"the file does not reach the disk",
       [](const std::string&) { sync_watch.fail_file = true; },
       "ERROR: cannot write '$T/out.txt': Input/output error\n", "file(old) ", "out.txt=old"},
      {"the folder's new entry does not reach the disk, after the rename",
       [](const std::string&) { sync_watch.fail_folder = true; },
       "ERROR: cannot write '$T/out.txt': Input/output error\n", "file(old) folder(new) ",
       "out.txt=new"},
      {"the output became a folder that holds a file, so the rename fails",
       [](const std::string& output) {
         fs::remove(output);
         fs::create_directory(output);
         WriteFile(output + "/kept", "kept");
       },
       "ERROR: cannot write '$T/out.txt': Is a directory\n", "file(folder) ", "out.txt/kept=kept"},
  };
  int run = 0;
  for (const bool nameless : {true, false}) {
    NetlistStream::AllowNamelessForTesting(nameless);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + (nameless ? ", nameless" : ", named from the start"));
      const std::string folder = Path("run" + std::to_string(++run));
      const std::string output = folder + "/out.txt";
      fs::create_directory(folder);
      WriteFile(output, "old");
      ClearConsole();
      sync_watch = SyncWatch();
      ASSERT_EQ(0, Open(kWalkDesign, output));
      s().WriteString(1, "new");
      // Only a temporary file with a name shows in the folder; a system without nameless
      // files names every one.
      EXPECT_EQ(nameless && NETLISTERS_LINUX_EXTRAS ? 1 : 2,
                std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
      c.fault(output);
      sync_watch.output = output;
      EXPECT_EQ(c.log.empty() ? 0 : 1, s().NetDLLCleanup());
      sync_watch.output.clear();
      EXPECT_EQ(Expand(c.log, folder), Console());
      EXPECT_EQ(c.syncs, sync_watch.record);
      EXPECT_EQ(c.after, Tree(folder));
    }
  }
}

TEST_F(SessionTest, ReadOnlyFolderKeepsTheOldOutput) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::create_directory(Path("sub"));
  WriteFile(Path("sub/out.txt"), "old");
  ASSERT_EQ(0, Open(kWalkDesign, Path("sub/out.txt")));
  s().WriteString(1, "new");
  chmod(Path("sub").c_str(), 0555);
  EXPECT_NE(0, s().NetDLLCleanup());
  chmod(Path("sub").c_str(), 0755);
  EXPECT_EQ(Expand("ERROR: cannot write '$T/sub/out.txt': Permission denied\n", folder_),
            Console());
  EXPECT_EQ("old", ReadFile(Path("sub/out.txt")));
  EXPECT_EQ("out.txt ", Listing(Path("sub")));
}

// Runs a session that writes past a file-size limit of 64 KiB, its temporary file nameless or
// not, its blocks written by `writer`, and exits 0 when the cleanup failed, the old output is
// as it was and no temporary file is left in `folder`.
[[noreturn]] void WriteBeyondFileSizeLimit(const std::string& output, const std::string& folder,
                                           bool nameless, NetlistStream::Writer writer) {
  NetlistStream::AllowNamelessForTesting(nameless);
  NetlistStream::UseWriterForTesting(writer);
  const rlimit limit{64 * 1024, 64 * 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);
  const std::string before = ReadFile(output);
  Session session(STDERR_FILENO);
  if (session.InitNetDLL(kWalkDesign.c_str(), output.c_str()) != 0) _exit(3);
  const std::string line(1000, 'x');
  for (int i = 0; i < 3000; ++i) session.WriteString(1, line.c_str());
  const bool failed = session.NetDLLCleanup() != 0;
  const bool kept = ReadFile(output) == before;
  const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  _exit(failed && kept && files == 2 ? 0 : 1);  // the console and the output
}

TEST_F(SessionTest, FileSizeLimitKeepsTheOldOutput) {
  WriteFile(Path("out.txt"), "old");
  const std::string output = Path("out.txt");
  // The limit and the ignored signal belong to a child process only.
  for (const bool nameless : {true, false}) {
    for (const auto writer : {NetlistStream::Writer::kCaller, NetlistStream::Writer::kThread}) {
      SCOPED_TRACE(std::string(nameless ? "nameless" : "named from the start") +
                   (writer == NetlistStream::Writer::kThread ? ", a writer thread" : ""));
      EXPECT_EXIT(WriteBeyondFileSizeLimit(output, folder_, nameless, writer),
                  ::testing::ExitedWithCode(0),
                  "ERROR: cannot write '.*/out.txt': File too large\n");
    }
  }
}

// The file reaches the disk whole, every block of it written before the sync; a failed sync
// keeps the older output.
TEST_P(WriterSyncTest, EveryBlockIsWrittenBeforeTheSync) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the sync fails" : "the sync succeeds");
    WriteFile(Path("out.txt"), "old");
    ClearConsole();
    sync_watch = SyncWatch();
    ASSERT_EQ(0, Open(kWalkDesign, Path("out.txt")));
    const std::string written = WriteBlocks(5).first;
    sync_watch.fail_file = fail;
    EXPECT_EQ(fail ? 1 : 0, s().NetDLLCleanup());
    EXPECT_EQ(static_cast<off_t>(written.size()), sync_watch.file_bytes);
    EXPECT_EQ(fail ? Expand("ERROR: cannot write '$T/out.txt': Input/output error\n", folder_)
                   : "",
              Console());
    EXPECT_TRUE((fail ? "old" : written) == ReadFile(Path("out.txt")));
    EXPECT_EQ("out.txt ", Listing(folder_));
  }
}

// A write that fails shows in the results of the writes after it and ends in the same one
// error line. The full disk is a device of the test's own, which a session that took it for a
// regular file would replace.
TEST_P(WriterTest, AFailedWriteIsReportedAsThePlainWayReportsIt) {
  const testing_support::OwnDevices devices;
  if (!devices.lack().empty()) GTEST_SKIP() << devices.lack();
  ASSERT_EQ(0, Open(kWalkDesign, devices.Full()));
  EXPECT_EQ(1, WriteBlocks(4).second);
  EXPECT_EQ(1, s().NetDLLCleanup());
  EXPECT_EQ("ERROR: cannot write '" + devices.Full() + "': No space left on device\n", Console());
  EXPECT_EQ("", devices.Replaced());
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterSyncTest,
                         ::testing::Values(NetlistStream::Writer::kCaller,
                                           NetlistStream::Writer::kThread),
                         [](const ::testing::TestParamInfo<NetlistStream::Writer>& info) {
                           return info.param == NetlistStream::Writer::kThread ? "Thread"
                                                                               : "Caller";
                         });

}  // namespace
}  // namespace quorbel
