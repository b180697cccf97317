#include "RunProgram.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        size);
  return wide;
}


// The environment block CreateProcessW takes: NAME=value texts, each NUL-ended, and one more
// NUL. SystemRoot comes from the test's own environment where `env` lacks it.
std::wstring EnvironmentBlock(const std::vector<std::string>& env) {
  std::wstring block;
  bool system_root = false;
  for (const std::string& entry : env) {
    system_root = system_root || _strnicmp(entry.c_str(), "SystemRoot=", 11) == 0;
    block += Wide(entry);
    block += L'\0';
  }
  if (!system_root) {
    wchar_t folder[MAX_PATH];
    const DWORD size = ::GetEnvironmentVariableW(L"SystemRoot", folder, MAX_PATH);
    if (size > 0 && size < MAX_PATH) {
      block += L"SystemRoot=" + std::wstring(folder, size);
      block += L'\0';
    }
  }
  block += L'\0';
  return block;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void Close() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// A file the child inherits as one of its standard streams.
HANDLE InheritedFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                    write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

// How a child's standard streams and console are set up.
struct Streams {
  const std::string* input = nullptr;  // the text on standard input; null: the NUL device
  bool one_pipe = false;               // output and error on one pipe, read into `out`
  bool output_to_nul = false;          // output and error to the NUL device
  bool console = true;                 // false: started with no console at all
};

// Starts `command_line` (the program's own quoting) with `streams` and waits for it; `io`
// holds the files of the standard streams.
RunResult Start(const std::string& program, const std::wstring& command_line,
                const Streams& streams, const std::string& cwd,
                const std::vector<std::string>& env, const std::string& io) {
  const std::string in_path = io + "/stdin";
  const std::string out_path = io + "/stdout";
  const std::string err_path = io + "/stderr";
  Handle input;
  if (streams.input != nullptr) {
    WriteFile(in_path, *streams.input);
    input.Reset(InheritedFile(in_path, false));
  } else {
    input.Reset(InheritedFile("NUL", false));
  }
  Handle output;
  Handle error;
  Handle pipe_read;
  if (streams.one_pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
      throw std::runtime_error("cannot make a pipe");
    }
    pipe_read.Reset(read_end);
    output.Reset(write_end);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  } else if (streams.output_to_nul) {
    output.Reset(InheritedFile("NUL", true));
    error.Reset(InheritedFile("NUL", true));
  } else {
    output.Reset(InheritedFile(out_path, true));
    error.Reset(InheritedFile(err_path, true));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = streams.one_pipe ? output.get() : error.get();
  std::wstring line = command_line;
  std::wstring environment = EnvironmentBlock(env);
  const std::wstring folder = Wide(cwd);
  PROCESS_INFORMATION process{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (streams.console ? 0 : DETACHED_PROCESS);
  const BOOL started = ::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr,
                                        TRUE, flags, environment.data(),
                                        folder.empty() ? nullptr : folder.c_str(), &startup,
                                        &process);
  // The child holds its own copies; the pipe ends only once no writer is left.
  input.Close();
  output.Close();
  error.Close();
  if (!started) {
    throw std::runtime_error("cannot start " + program + ": error " +
                             std::to_string(::GetLastError()));
  }
  Handle child(process.hProcess);
  ::CloseHandle(process.hThread);

  RunResult result;
  if (streams.one_pipe) {
    // Read as it comes, so that the program never waits on a full pipe.
    char block[65536];
    DWORD got = 0;
    while (::ReadFile(pipe_read.get(), block, sizeof block, &got, nullptr) && got > 0) {
      result.out.append(block, got);
    }
  }
  ::WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.get(), &code);
  result.exit_status = static_cast<int>(code);
  if (!streams.one_pipe && !streams.output_to_nul) {
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
  }
  return result;
}

std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = QuotedArgument(Wide(program));
  for (const std::string& argument : args) line += L" " + QuotedArgument(Wide(argument));
  return line;
}

RunResult Spawn(const std::string& program, const std::vector<std::string>& args,
                const Streams& streams, const std::string& cwd,
                const std::vector<std::string>& env) {
  TempDir io;
  return Start(program, CommandLine(program, args), streams, cwd, env, io.path());
}

// A fresh folder in `folder`, its name `prefix` and a part of this process's own, with
// forward slashes, as the tests join names with "/" (Windows takes both). A random part keeps
// it apart from a folder that an earlier process of the same id left.
std::string UniqueFolder(const fs::path& folder, const std::string& prefix) {
  static std::atomic<unsigned> made{0};
  static const unsigned seed = std::random_device{}();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        folder / PathOf(prefix + std::to_string(::GetCurrentProcessId()) + "-" +
                        std::to_string(seed % 100000) + "-" + std::to_string(made++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) return Utf8Of(candidate.generic_u8string());
    if (error) throw std::runtime_error("cannot make " + Utf8Of(candidate));
  }
  throw std::runtime_error("cannot make a folder in " + Utf8Of(folder));
}

// Removes `folder` with all in it, read-only files included, through the wide API alone: the
// \\?\ form reaches what a test made deeper than MAX_PATH.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::RemoveDirectoryW(folder.c_str());
}

// Moves the line that a program prints before its terminal form where no window can be made
// from the front of `text` to `notice`: exactly that line, which names the program by its form
// (corvane or dravelnet, also where the frame's test driver runs one), or nothing.
void TakeNoWindowNotice(std::string& text, std::string& notice) {
  const std::string tail = "), asking on the terminal\n";
  const size_t end = text.find('\n');
  if (end == std::string::npos || end + 1 < tail.size() ||
      text.compare(end + 1 - tail.size(), tail.size(), tail) != 0) {
    return;
  }
  for (const char* form : {"corvane", "dravelnet"}) {
    const std::string head = std::string(form) + ": cannot show the dialog window (";
    if (text.compare(0, head.size(), head) == 0) {
      notice = text.substr(0, end + 1);
      text.erase(0, end + 1);
      return;
    }
  }
}

RunResult WithoutNoWindowNotice(RunResult result, bool one_pipe) {
  TakeNoWindowNotice(one_pipe ? result.out : result.err, result.no_window_notice);
  return result;
}

}  // namespace

// One argument as CommandLineToArgvW and the C runtime take it back: in quotes where it is
// empty or holds a blank or a quote, a quote inside escaped, and the backslashes before a quote
// (the closing one included) doubled; other backslashes stand for themselves.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool RunsAsSuperuser() { return false; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::string& cwd,
                     const std::vector<std::string>& env) {
  Streams streams;
  streams.input = &input;
  return WithoutNoWindowNotice(Spawn(program, args, streams, cwd, env), false);
}

RunResult RunProgramWithoutInput(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, const std::vector<std::string>& env) {
  return WithoutNoWindowNotice(Spawn(program, args, Streams{}, cwd, env), false);
}

RunResult RunProgramOnOnePipe(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& cwd,
                              const std::vector<std::string>& env) {
  Streams streams;
  streams.input = &input;
  streams.one_pipe = true;
  return WithoutNoWindowNotice(Spawn(program, args, streams, cwd, env), true);
}

RunResult RunCommandLine(const std::string& program, const std::string& command_line,
                         bool console, bool on_pipe, const std::string& cwd,
                         const std::vector<std::string>& env) {
  Streams streams;
  streams.console = console;
  streams.one_pipe = on_pipe;
  streams.output_to_nul = !on_pipe;
  TempDir io;
  return Start(program, Wide(command_line), streams, cwd, env, io.path());
}

std::string SystemProgram(const std::string& name) {
  wchar_t folder[MAX_PATH];
  const UINT size = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return {};
  return Utf8Of(fs::path(std::wstring(folder, size)) / PathOf(name));
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::string& input, const std::string& cwd,
                               const std::vector<std::string>& env) {
  io_ = UniqueFolder(fs::temp_directory_path(), "netlisters-run-");
  const std::string in_path = io_ + "/stdin";
  WriteFile(in_path, input);
  Handle in(InheritedFile(in_path, false));
  Handle out(InheritedFile(io_ + "/stdout", true));
  Handle err(InheritedFile(io_ + "/stderr", true));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  std::wstring line = CommandLine(program, args);
  std::wstring environment = EnvironmentBlock(env);
  const std::wstring folder_name = Wide(cwd);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(),
                        folder_name.empty() ? nullptr : folder_name.c_str(), &startup,
                        &process)) {
    const DWORD error = ::GetLastError();
    std::error_code ignored;
    fs::remove_all(PathOf(io_), ignored);
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
  }
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
}

StartedProgram::~StartedProgram() {
  if (process_ != nullptr) {
    ::TerminateProcess(process_, 137);
    ::WaitForSingleObject(process_, INFINITE);
    ::CloseHandle(process_);
  }
  std::error_code ignored;
  fs::remove_all(PathOf(io_), ignored);
}

RunResult StartedProgram::Finish(int guard_seconds) {
  RunResult result;
  if (process_ == nullptr) return result;
  if (::WaitForSingleObject(process_, static_cast<DWORD>(guard_seconds) * 1000) != WAIT_OBJECT_0) {
    // As a kill would end it on POSIX.
    ::TerminateProcess(process_, 128 + 9);
    ::WaitForSingleObject(process_, INFINITE);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  ::CloseHandle(process_);
  process_ = nullptr;
  result.exit_status = static_cast<int>(code);
  result.out = ReadFile(io_ + "/stdout");
  result.err = ReadFile(io_ + "/stderr");
  return WithoutNoWindowNotice(std::move(result), false);
}

std::string FindOnPath(const std::string& name) {
  wchar_t buffer[32768];
  const DWORD size = ::GetEnvironmentVariableW(L"PATH", buffer, 32768);
  if (size == 0 || size >= 32768) return {};
  std::wistringstream folders(std::wstring(buffer, size));
  std::wstring folder;
  while (std::getline(folders, folder, L';')) {
    if (folder.empty()) continue;
    for (const char* suffix : {"", ".exe"}) {
      const fs::path candidate = fs::path(folder) / PathOf(name + suffix);
      std::error_code ignored;
      if (fs::is_regular_file(candidate, ignored)) return Utf8Of(candidate);
    }
  }
  return {};
}

int UnusedXDisplay() { return -1; }

TempDir::TempDir(const std::string& base)
    : path_(UniqueFolder(base.empty() ? fs::temp_directory_path() : PathOf(base),
                         "netlisters-test-")) {}

TempDir::~TempDir() {
  RemoveTree(L"\\\\?\\" + fs::absolute(PathOf(path_)).make_preferred().wstring());
}

}  // namespace testing_support
