#include "Loader.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include "FileIdentity.h"
#include "Paths.h"
#include "Win32Text.h"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The program's folder, which holds the tests' own library beside it.
std::string ProgramFolder() { return ProgramPath().substr(0, ProgramPath().rfind('\\')); }

// The file `module` was loaded from.
std::string ModuleFile(HMODULE module) {
  wchar_t name[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(module, name, MAX_PATH);
  return win32::Narrow(name, static_cast<int>(length < MAX_PATH ? length : 0));
}

TEST(LoaderTest, KnowsTheProgramItRunsIn) {
  const std::string program = ProgramPath();
  EXPECT_TRUE(IsAbsolute(program)) << program;
  EXPECT_TRUE(Exists(program)) << program;
  const std::string file = "\\netlisters_platform_tests.exe";
  EXPECT_EQ(file, program.substr(program.size() - std::min(program.size(), file.size())));
  EXPECT_EQ("netlisters_platform_tests", ProgramName());
  EXPECT_EQ(ProgramFolder(), ProgramLibraryFolder("lib/netlisters"));
  EXPECT_EQ("quorbel.dll", SharedLibraryFileName("quorbel"));
  EXPECT_EQ("GetModuleFileNameW", ProgramPathSource());
}

// A library that cannot be loaded is told with the file it was looked for as; one that can is
// loaded from the folder named, and its names are found.
TEST(LoaderTest, OpensALibraryByItsFullPathOnly) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  std::ofstream(folder.path() + "/notalibrary.dll") << "not a library\n";
  const std::string own = "platform_test_library.dll";
  ASSERT_TRUE(Exists(ProgramFolder() + "\\" + own));
  struct Case {
    std::string folder;
    std::string file;
    const char* why;
  };
  // A library of a system library's name, or of the tests' own beside the program, is not
  // searched for where it is named and missing.
  const Case cases[] = {
      {folder.path(), "missing.dll", "no such file"},
      {folder.path(), "notalibrary.dll", "a file that is no library"},
      {folder.path(), "kernel32.dll", "a system library's name"},
      {folder.path(), own, "a library beside the program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string reason;
    EXPECT_EQ(nullptr, OpenLibrary(c.folder, c.file, reason));
    const std::string path = c.folder + "\\" + c.file;
    EXPECT_EQ(path + ":", reason.substr(0, path.size() + 1)) << reason;
  }
  fs::copy_file(ProgramFolder() + "\\" + own, folder.path() + "/copied.dll");
  std::string reason;
  void* library = OpenLibrary(folder.path(), "copied.dll", reason);
  ASSERT_NE(nullptr, library) << reason;
  EXPECT_EQ("", reason);
  EXPECT_TRUE(FileIdentity::Of(folder.path() + "/copied.dll") ==
              FileIdentity::Of(ModuleFile(static_cast<HMODULE>(library))));
  void* found = FindSymbol(library, "PlatformTestAnswer", reason);
  ASSERT_NE(nullptr, found) << reason;
  EXPECT_EQ(42, reinterpret_cast<int (*)()>(found)());
  EXPECT_EQ(nullptr, FindSymbol(library, "NoSuchOperationAnywhere", reason));
  EXPECT_NE("", reason);
  ::FreeLibrary(static_cast<HMODULE>(library));
}

// Once the search is restricted, a library named by its bare name is found beside the program
// and in the system's folder, never in the current folder or along PATH, where one may be
// planted. The loader keeps the restriction, so the test restricts the whole test program.
TEST(LoaderTest, APlantedLibraryIsNeverLoaded) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  fs::copy_file(ProgramFolder() + "\\platform_test_library.dll",
                folder.path() + "/platform_planted.dll");
  RestrictLibrarySearch();
  const fs::path current = fs::current_path();
  std::wstring path(32768, L'\0');
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), 32768));
  fs::current_path(folder.path());
  ::SetEnvironmentVariableW(L"PATH", (win32::Wide(folder.path()) + L";" + path).c_str());
  HMODULE planted = ::LoadLibraryW(L"platform_planted.dll");
  HMODULE beside = ::LoadLibraryW(L"platform_test_library.dll");
  HMODULE system = ::LoadLibraryW(L"version.dll");
  ::SetEnvironmentVariableW(L"PATH", path.c_str());
  fs::current_path(current);
  EXPECT_EQ(nullptr, planted);
  EXPECT_NE(nullptr, beside);
  EXPECT_NE(nullptr, system);
  for (HMODULE library : {planted, beside, system}) {
    if (library != nullptr) ::FreeLibrary(library);
  }
}
#else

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
#endif

}  // namespace
}  // namespace platform
