// Whether a standard stream is a terminal, with the stream swapped for each kind of file it may
// be: only a terminal is, not the null device, which is a character device too.
#include "Console.h"
#include "TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "FileWriting.h"
#ifdef _WIN32
#include "Loader.h"
#include "Win32Text.h"
#endif

namespace {

using platform::IsTerminal;
using platform::PrepareStandardStreams;
using platform::ReadLine;
using platform::StandardStream;
using platform::TemporaryFolder;
using platform::WriteAllAsItIs;

#ifdef _WIN32
// Standard input and error swapped for each kind of handle they may be: only a console is a
// terminal, not the null device, which is a character device too.
TEST(Console, OnlyATerminalIsOne) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  HANDLE file = ::CreateFileW(platform::win32::Wide(folder.path() + "/file").c_str(),
                              GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
  HANDLE null_device = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  ASSERT_NE(INVALID_HANDLE_VALUE, null_device);
  struct Opened {
    const char* kind;
    HANDLE handle;
  };
  const Opened handles[] = {
      {"a regular file", file},
      {"a pipe", read_end},
      {"the null device", null_device},
      {"no stream at all", nullptr},
  };
  for (const DWORD which : {STD_INPUT_HANDLE, STD_ERROR_HANDLE}) {
    const StandardStream stream =
        which == STD_INPUT_HANDLE ? StandardStream::kInput : StandardStream::kError;
    for (const Opened& opened : handles) {
      SCOPED_TRACE(std::string(opened.kind) +
                   (which == STD_INPUT_HANDLE ? " as standard input" : " as standard error"));
      HANDLE saved = ::GetStdHandle(which);
      ::SetStdHandle(which, opened.handle);
      const bool answer = IsTerminal(stream);
      ::SetStdHandle(which, saved);
      EXPECT_FALSE(answer);
    }
  }
  for (HANDLE handle : {file, read_end, write_end, null_device}) ::CloseHandle(handle);
}

// What the programs write to their standard output and error, and what they read from
// standard input, is the bytes as they are: text ends its lines in LF as on POSIX, a CR read is
// kept for the caller to judge.
TEST(Console, TheStandardStreamsCarryTheBytesAsTheyAre) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string input = folder.path() + "/input";
  std::ofstream(input, std::ios::binary) << "a\r\nb\n";
  const std::string names[] = {folder.path() + "/output", folder.path() + "/error"};
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved[] = {::_dup(0), ::_dup(1), ::_dup(2)};
  const int opened[] = {::_open(input.c_str(), _O_RDONLY | _O_BINARY),
                        ::_open(names[0].c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0600),
                        ::_open(names[1].c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, 0600)};
  for (int fd = 0; fd < 3; ++fd) ASSERT_EQ(0, ::_dup2(opened[fd], fd));
  PrepareStandardStreams();
  std::fputs("usage\n", stdout);
  std::fprintf(stderr, "ERROR: %s\n", "one\ntwo");
  std::string read;
  for (int c = 0; (c = std::getchar()) != EOF;) read += static_cast<char>(c);
  std::fflush(stdout);
  std::fflush(stderr);
  for (int fd = 0; fd < 3; ++fd) {
    ::_dup2(saved[fd], fd);
    ::_close(saved[fd]);
    ::_close(opened[fd]);
  }
  std::clearerr(stdin);
  EXPECT_EQ("a\r\nb\n", read);
  const auto contents = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  EXPECT_EQ("usage\n", contents(names[0]));
  EXPECT_EQ("ERROR: one\ntwo\n", contents(names[1]));
}

// Lines as they were given: blanks and a CR kept for the caller to judge, an empty line is a
// line, and a last line without its line end is one too; then the end of input.
TEST(Console, ReadsStandardInputALineAtATime) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string answers = folder.path() + "/answers";
  std::ofstream(answers, std::ios::binary)
      << " board.wir \n\ny\r\n\xe5\x9b\x9e\xe8\xb7\xaf.wir";
  PrepareStandardStreams();  // as the programs do first
  const int saved = ::_dup(0);
  const int file = ::_open(answers.c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_EQ(0, ::_dup2(file, 0));
  std::vector<std::string> lines;
  std::string line = "left over";
  while (lines.size() < 10 && ReadLine(line)) lines.push_back(line);
  const std::string after = line;
  ::_dup2(saved, 0);
  ::_close(saved);
  ::_close(file);
  std::clearerr(stdin);
  EXPECT_EQ((std::vector<std::string>{" board.wir ", "", "y\r", "\xe5\x9b\x9e\xe8\xb7\xaf.wir"}),
            lines);
  EXPECT_EQ("", after);
}

enum : int { kRight, kNoConsole, kNotATerminal, kNotWritten, kNotShown, kNotRead };

// Set for the test program started again inside a pseudo console by
// AConsoleGetsAndGivesCharacters, which then plays the program's part there.
constexpr wchar_t kConsoleChild[] = L"PLATFORM_TEST_CONSOLE_CHILD";

// The program's part, on the console it was started in: its status is kRight or the step that
// failed.
[[noreturn]] void UseTheConsole() {
  HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(output, &mode)) {
    std::_Exit(kNoConsole);
  }
  ::SetStdHandle(STD_ERROR_HANDLE, output);
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  if (!IsTerminal(StandardStream::kError) || !IsTerminal(StandardStream::kInput)) {
    std::_Exit(kNotATerminal);
  }
  ::SetConsoleOutputCP(437);  // not UTF-8: the characters must not depend on it
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  ::GetConsoleScreenBufferInfo(output, &screen);
  const SHORT first = screen.dwCursorPosition.X == 0 ? screen.dwCursorPosition.Y
                                                     : screen.dwCursorPosition.Y + 1;
  if (screen.dwCursorPosition.X != 0) ::WriteConsoleW(output, L"\r\n", 2, nullptr, nullptr);
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(output), _O_WRONLY);
  const char text[] =
      "\xe5\x9b\x9e\xe8\xb7\xaf \xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0\nnext\n";
  if (fd < 0 || WriteAllAsItIs(fd, text, sizeof text - 1) != 0) std::_Exit(kNotWritten);
  const struct {
    SHORT row;
    const wchar_t* shown;
  } rows[] = {{first, L"\u56de\u8def \u0441\u0445\u0435\u043c\u0430"},
              {static_cast<SHORT>(first + 1), L"next"}};
  for (const auto& row : rows) {
    wchar_t shown[16] = {};
    DWORD got = 0;
    const size_t length = std::wcslen(row.shown);
    if (!::ReadConsoleOutputCharacterW(output, shown, static_cast<DWORD>(length + 1),
                                       COORD{0, row.row}, &got) ||
        std::wstring(shown, length) != row.shown || shown[length] != L' ') {
      std::_Exit(kNotShown);
    }
  }
  // Typed: 回路, Enter, then Ctrl+Z and Enter.
  const std::wstring typed = L"\u56de\u8def\r\x1a\r";
  std::vector<INPUT_RECORD> keys;
  for (const wchar_t c : typed) {
    for (const BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD key{};
      key.EventType = KEY_EVENT;
      key.Event.KeyEvent.bKeyDown = down;
      key.Event.KeyEvent.wRepeatCount = 1;
      key.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
      key.Event.KeyEvent.uChar.UnicodeChar = c;
      keys.push_back(key);
    }
  }
  DWORD written = 0;
  std::string line;
  if (!::WriteConsoleInputW(input, keys.data(), static_cast<DWORD>(keys.size()), &written) ||
      written != keys.size() || !ReadLine(line) || line != "\xe5\x9b\x9e\xe8\xb7\xaf" ||
      ReadLine(line)) {
    std::_Exit(kNotRead);
  }
  std::_Exit(kRight);
}

// A console of the program's own, as cmd and PowerShell give it: it is a terminal; the session
// log's lines reach it as characters, whatever its code page, each on a line of its own, LF
// alone ending one; what the console shows is passed on to the terminal it shows it in; a line typed there is read
// as the characters typed, and Ctrl+Z alone on a line ends the input. The test program runs
// again inside a pseudo console, the one kind of console a program can be given without a
// desktop to show it on, and tells by its status which step failed.
TEST(Console, AConsoleGetsAndGivesCharacters) {
  if (::GetEnvironmentVariableW(kConsoleChild, nullptr, 0) > 0) UseTheConsole();
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  ASSERT_TRUE(::CreatePipe(&input_read, &input_write, nullptr, 0));
  ASSERT_TRUE(::CreatePipe(&output_read, &output_write, nullptr, 0));
  HPCON console = nullptr;
  if (::CreatePseudoConsole(COORD{80, 25}, input_read, output_write, 0, &console) != S_OK) {
    GTEST_SKIP() << "the system makes no pseudo console";
  }
  // What the console shows goes out to a terminal through the pipe, read as it comes so that
  // the console never waits for room in it.
  std::string shown;
  std::thread reader([&shown, output_read] {
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(output_read, block, sizeof block, &got, nullptr) && got > 0) {
      shown.append(block, got);
    }
  });
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  ASSERT_TRUE(::InitializeProcThreadAttributeList(start.lpAttributeList, 1, 0, &size));
  ASSERT_TRUE(::UpdateProcThreadAttribute(start.lpAttributeList, 0,
                                          PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, console,
                                          sizeof console, nullptr, nullptr));
  std::wstring command = L"\"" + platform::win32::Wide(platform::ProgramPath()) +
                         L"\" --gtest_filter=Console.AConsoleGetsAndGivesCharacters";
  ::SetEnvironmentVariableW(kConsoleChild, L"1");
  PROCESS_INFORMATION child{};
  const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                        &start.StartupInfo, &child);
  ::SetEnvironmentVariableW(kConsoleChild, nullptr);
  DWORD status = 0;
  if (started) {
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
  }
  ::ClosePseudoConsole(console);
  ::CloseHandle(output_write);
  reader.join();
  ::DeleteProcThreadAttributeList(start.lpAttributeList);
  for (HANDLE handle : {input_read, input_write, output_read}) ::CloseHandle(handle);
  ASSERT_TRUE(started);
  if (status == kNoConsole) GTEST_SKIP() << "the pseudo console gives the program no console";
  EXPECT_EQ(static_cast<DWORD>(kRight), status);
  EXPECT_NE(std::string::npos,
            shown.find("\xe5\x9b\x9e\xe8\xb7\xaf \xd1\x81\xd1\x85\xd0\xb5\xd0\xbc\xd0\xb0"))
      << shown;
}
#else

// A file of one kind, open on `fd`; -1 where the system would not make one.
struct Opened {
  const char* kind;
  int fd;
  bool terminal;
};

TEST(Console, OnlyATerminalIsOne) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "platform-console-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  ASSERT_FALSE(folder.empty());
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  const bool have_terminal =
      terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0;
  const int terminal_side =
      have_terminal ? ::open(::ptsname(terminal), O_RDWR | O_NOCTTY) : -1;
  const Opened files[] = {
      {"a regular file", ::open((folder + "/file").c_str(), O_RDWR | O_CREAT, 0600), false},
      {"a pipe", pipe_ends[0], false},
      {"the null device", ::open("/dev/null", O_RDWR), false},
      {"a terminal", terminal_side, true},
      {"no stream at all", -1, false},
  };
  for (const StandardStream stream : {StandardStream::kInput, StandardStream::kError}) {
    const int fd = stream == StandardStream::kInput ? 0 : 2;
    for (const Opened& file : files) {
      if (file.terminal && file.fd < 0) continue;  // the system has no terminals to give
      SCOPED_TRACE(std::string(file.kind) +
                   (fd == 0 ? " as standard input" : " as standard error"));
      // Nothing is said while the stream is swapped: standard error may be the one.
      const int saved = ::dup(fd);
      ASSERT_GE(saved, 0);
      if (file.fd >= 0) {
        ::dup2(file.fd, fd);
      } else {
        ::close(fd);
      }
      const bool answer = IsTerminal(stream);
      ::dup2(saved, fd);
      ::close(saved);
      EXPECT_EQ(answer, file.terminal);
    }
  }
  for (const Opened& file : files) {
    if (file.fd >= 0) ::close(file.fd);
  }
  ::close(pipe_ends[1]);
  if (terminal >= 0) ::close(terminal);
  std::filesystem::remove_all(folder);
  if (!have_terminal) GTEST_SKIP() << "no pseudo-terminal to be had: the terminal case is untried";
}

// Reads the lines of `path` as standard input and ends the process: 0 where each was the one
// expected and the end of input came after them.
[[noreturn]] void ReadAnswersFrom(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY);
  if (file < 0 || ::dup2(file, 0) != 0) std::_Exit(2);
  const char* const expected[] = {" board.wir ", "", "y\r", "\xe5\x9b\x9e\xe8\xb7\xaf.wir"};
  std::string line = "left over";
  for (const char* want : expected) {
    if (!platform::ReadLine(line) || line != want) std::_Exit(3);
  }
  if (platform::ReadLine(line) || !line.empty()) std::_Exit(4);
  std::_Exit(platform::ReadLine(line) ? 5 : 0);
}

// Lines as they were given: blanks and a CR kept for the caller to judge, an empty line is a
// line, and a last line without its line end is one too; then the end of input.
TEST(Console, ReadsStandardInputALineAtATime) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "platform-console-XXXXXX").string();
  const std::string folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  ASSERT_FALSE(folder.empty());
  const std::string answers = folder + "/answers";
  {
    std::FILE* file = std::fopen(answers.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(" board.wir \n\ny\r\n\xe5\x9b\x9e\xe8\xb7\xaf.wir", file);
    std::fclose(file);
  }
  EXPECT_EXIT(ReadAnswersFrom(answers), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
