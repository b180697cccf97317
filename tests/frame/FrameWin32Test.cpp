// The loader on Windows, seen from outside: quorbel.dll is taken from the driver's own folder
// alone, never from the current folder or PATH, which Windows' own search would try.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PathOf;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::Utf8Of;

TEST(Loader, AMissingDllOrOperationStopsTheProgramWithOneLineOnWindows) {
  TempDir dir;
  const std::string root = dir.path();
  const std::string own = Utf8Of(PathOf(root + "/bin/quorbel.dll").make_preferred());
  const std::string missing =
      "frame_driver: cannot load quorbel.dll: " + own + ": Module not found\n";
  const std::string partial_out =
      "InitNetDLL(\"\", \"out\", null, 4711) = 0\nGetLogSeverity() = 0\n";
  const std::string partial_err =
      "frame_driver: quorbel.dll has no operation 'GetNetCount': Procedure not found\n";
  // A complete library that could answer every call, where the loader must not look.
  const fs::path complete = PathOf(FRAME_DRIVER).parent_path() / "quorbel.dll";
  const std::string path = "PATH=" + Utf8Of(PathOf(root + "/path").make_preferred());
  struct Case {
    const char* why;
    bool partial_beside;                     // the partial library beside the driver
    std::vector<const char*> stray_folders;  // where complete ones are put
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"no library beside the program", false, {}, "", missing},
      {"an operation missing from the library beside it", true, {}, partial_out, partial_err},
      {"libraries in the current folder and on PATH are never taken", false, {"work", "path"},
       "", missing},
      {"the program's own comes before those", true, {"work", "path"}, partial_out, partial_err},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* folder : {"bin", "work", "path"}) {
      fs::remove_all(PathOf(root + "/" + folder));
      fs::create_directories(PathOf(root + "/" + folder));
    }
    fs::copy_file(PathOf(FRAME_DRIVER), PathOf(root + "/bin/frame_driver.exe"));
    if (c.partial_beside) {
      fs::copy_file(PathOf(FRAME_PARTIAL_LIBRARY), PathOf(root + "/bin/quorbel.dll"));
    }
    for (const char* folder : c.stray_folders) {
      fs::copy_file(complete, PathOf(root + "/" + folder + "/quorbel.dll"));
    }
    const RunResult run = RunProgram(root + "/bin/frame_driver.exe", {}, "", root + "/work",
                                     {"FRAME_RUN=out", "FRAME_SCRIPT=pins=1", path});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, 2);
  }
}

}  // namespace
