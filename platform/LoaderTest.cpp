#include "Loader.h"
#include "TemporaryFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A function of the C library, by its C name.
void* const kCFunction = reinterpret_cast<void*>(static_cast<int (*)(int)>(&::abs));

// The folder that holds the C library this test runs with, found from one of its functions.
std::string SystemLibrary(std::string& folder) {
  Dl_info info{};
  if (::dladdr(kCFunction, &info) == 0 || info.dli_fname == nullptr) return {};
  const fs::path library = fs::canonical(info.dli_fname);
  folder = library.parent_path().string();
  return library.filename().string();
}

TEST(LoaderTest, KnowsTheProgramItRunsIn) {
  EXPECT_EQ(fs::canonical(PLATFORM_TESTS_PROGRAM).string(), ProgramPath());
  EXPECT_EQ("netlisters_platform_tests", ProgramName());
  const fs::path program = fs::canonical(PLATFORM_TESTS_PROGRAM);
  EXPECT_EQ((program.parent_path().parent_path() / "lib/netlisters").string(),
            ProgramLibraryFolder("lib/netlisters"));
  EXPECT_EQ("libquorbel.so", SharedLibraryFileName("quorbel"));
  EXPECT_EQ(NETLISTERS_LINUX_EXTRAS ? "/proc/self/exe" : "dladdr", ProgramPathSource());
}

// A library that cannot be loaded is told with the file it was looked for as, whatever the
// loader's own words; one that can is loaded from that folder, and its names are found.
TEST(LoaderTest, OpensALibraryByItsFullPathOnly) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() + "/libnotalibrary.so") << "not a shared library\n";
  // A library of the C library's own name in the current folder must not stand in for a
  // missing one elsewhere: the file is looked for where it is named and nowhere else.
  std::string system_folder;
  const std::string system_library = SystemLibrary(system_folder);
  ASSERT_FALSE(system_library.empty());
  struct Case {
    std::string folder;
    std::string file;
    const char* why;
  };
  const Case cases[] = {
      {folder.path(), "libmissing.so", "no such file"},
      {folder.path(), "libnotalibrary.so", "a file that is no library"},
      {folder.path(), system_library, "a library's name found elsewhere is not searched for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string reason;
    EXPECT_EQ(nullptr, OpenLibrary(c.folder, c.file, reason));
    const std::string path = c.folder + "/" + c.file;
    EXPECT_EQ(path + ":", reason.substr(0, path.size() + 1)) << reason;
  }

  std::string reason;
  void* library = OpenLibrary(system_folder, system_library, reason);
  ASSERT_NE(nullptr, library) << reason;
  EXPECT_EQ("", reason);
  void* found = FindSymbol(library, "abs", reason);
  EXPECT_EQ(kCFunction, found);
  EXPECT_EQ("", reason);
  EXPECT_EQ(nullptr, FindSymbol(library, "NoSuchOperationAnywhere", reason));
  EXPECT_NE(std::string::npos, reason.find("NoSuchOperationAnywhere")) << reason;
  ::dlclose(library);
}

}  // namespace
}  // namespace platform
