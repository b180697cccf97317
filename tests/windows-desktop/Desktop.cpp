/*
 * Starts a program with pipes for its standard streams, then finds, reads and works its windows
 * from outside the process. `Started` launches the child and drains its outputs on two threads,
 * which `Finish` joins before it gives the result. The child's process id leads `WaitForWindow` to
 * a window handle, which the text, focus and child functions take. Changes in the other process
 * come in their own time, so the waits poll through `WaitFor`. Keys go to whatever window is in
 * front, so `Front` comes before `Press` or `Type`.
 */
#include "Desktop.h"

#include <algorithm>
#include <atomic>

#include "RunProgram.h"

namespace desktop {

std::wstring Wide(const std::string& text) {
  // The conversion call fails on a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  // Called without a buffer, this only measures. The size is passed explicitly, so no terminator
  // is counted: the two bytes of "é" give a length of 1.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                        length, nullptr, nullptr);
  return narrow;
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // Looks at `path`, because the slashes in `wide` are already turned: "/tmp/a.net" becomes
  // "Z:\tmp\a.net", while "C:/a.net" only becomes "C:\a.net".
  return !path.empty() && path[0] == '/' ? L"Z:" + wide : wide;
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, base);
  // The process id keeps test processes running side by side apart; the counter does so for
  // several folders within one process.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::path(base) /
          (L"windows-desktop-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(Narrow(entry.path().filename().wstring()));
  }
  // Directory iteration has no specified order, and callers compare the list with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Makes a pipe, puts this process's end in `ours` and returns the child's. Both ends start
// inheritable, then `ours` loses that: a child holding a copy of the write end of its own input
// would never see that input end.
HANDLE InheritedPipe(HANDLE& ours, bool child_reads) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ::CreatePipe(&read, &write, &inherit, 0);
  ours = child_reads ? write : read;
  ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  return child_reads ? read : write;
}

// Blocks until the pipe ends: `ReadFile` fails once the last write handle is closed and the data
// is drained.
void ReadAll(HANDLE pipe, std::string& text) {
  char block[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
}

}  // namespace

Started::Started(const std::wstring& program, const std::vector<std::wstring>& args,
                 const std::string& input, const std::filesystem::path& folder) {
  HANDLE in_ours = nullptr;
  HANDLE in = InheritedPipe(in_ours, true);
  HANDLE out = InheritedPipe(out_, false);
  HANDLE err = InheritedPipe(err_, false);
  // The program's own name comes first, as the child's argv[0]. `CreateProcessW` may write into
  // the command line, so it needs this modifiable string.
  std::wstring command_line = testing_support::QuotedArgument(program);
  for (const std::wstring& arg : args) {
    command_line += L" " + testing_support::QuotedArgument(arg);
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                   CREATE_NO_WINDOW, nullptr, folder.wstring().c_str(), &startup, &process_);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  // The child's ends are closed here by now. A write end kept open in this process would leave
  // `ReadAll` waiting after the child's exit, and `Finish` stuck in its joins.
  DWORD written = 0;
  // With or without input, `in_ours` is closed next, so the child reads an end of input instead of
  // waiting for more.
  if (!input.empty()) {
    ::WriteFile(in_ours, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  }
  ::CloseHandle(in_ours);
  out_reader_ = std::thread([this] { ReadAll(out_, out_text_); });
  err_reader_ = std::thread([this] { ReadAll(err_, err_text_); });
}

// Ends a program still running and joins the readers, as destroying a joinable `std::thread`
// terminates the process. After an earlier `Finish` this does nothing.
Started::~Started() { Finish(0); }

bool Started::Running() const {
  return process_.hProcess != nullptr &&
         ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

Finished Started::Finish(int seconds) {
  // The handles are closed and the threads joined only once; later calls get the stored result,
  // whatever their `seconds`.
  if (finished_) return result_;
  finished_ = true;
  if (process_.hProcess == nullptr) {
    result_.err = "the program did not start";
  } else {
    DWORD status = 0;
    // Zero seconds only asks whether it has ended already. Termination is asynchronous, hence the
    // second wait after it.
    if (::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(seconds) * 1000) ==
        WAIT_TIMEOUT) {
      ::TerminateProcess(process_.hProcess, 255);
      ::WaitForSingleObject(process_.hProcess, INFINITE);
      // The 255 given to `TerminateProcess` is not reported, so a forced end differs from a
      // program that itself exits with 255.
      result_.exit_status = -1;
    } else if (::GetExitCodeProcess(process_.hProcess, &status)) {
      result_.exit_status = static_cast<int>(status);
    }
  }
  // The readers use the pipe handles and fill the strings without a lock, so the joins must
  // precede both the closes and the copies.
  out_reader_.join();
  err_reader_.join();
  ::CloseHandle(out_);
  ::CloseHandle(err_);
  if (process_.hProcess != nullptr) {
    ::CloseHandle(process_.hProcess);
    ::CloseHandle(process_.hThread);
  }
  result_.out = out_text_;
  result_.err = err_text_;
  return result_;
}

namespace {

struct Search {
  DWORD id;
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lparam) {
  auto* search = reinterpret_cast<Search*>(lparam);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // Owner and visibility are tested before the text, because `TextOf` sends messages that may each
  // wait five seconds on an unrelated window. TRUE goes on to the next window, FALSE stops.
  if (owner != search->id || !::IsWindowVisible(window)) return TRUE;
  if (TextOf(window) != *search->title) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

HWND WaitForWindow(DWORD id, const std::wstring& title) {
  Search search = {id, &title, nullptr};
  WaitFor([&] {
    search.found = nullptr;
    ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

bool WaitUntilGone(HWND window) {
  return WaitFor([&] { return !::IsWindow(window) || !::IsWindowVisible(window); });
}

HWND Focus(HWND window) {
  GUITHREADINFO info = {};
  // The call fails unless the size is set.
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool WaitForFocus(HWND window, HWND control) {
  return WaitFor([&] { return Focus(window) == control; });
}

std::wstring ClassOf(HWND control) {
  wchar_t name[256] = {};
  ::GetClassNameW(control, name, 256);
  return name;
}

std::wstring TextOf(HWND control) {
  // WM_GETTEXT reaches the controls of another process; GetWindowText only their captions.
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return {};
  }
  // One more for the terminator that WM_GETTEXT writes: "OK" has length 2, needs 3 and is cut back
  // to 2 below.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  ::SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &got);
  text.resize(std::min<std::size_t>(got, length));
  return text;
}

// Direct children only, whereas `FindChild` also searches the controls nested inside them.
std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

HWND FindChild(HWND window, const std::wstring& window_class, const std::wstring& text) {
  struct Wanted {
    const std::wstring* window_class;
    const std::wstring* text;
    HWND found;
  } wanted = {&window_class, &text, nullptr};
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM lparam) -> BOOL {
        auto* w = reinterpret_cast<Wanted*>(lparam);
        // An empty class matches any, but empty text matches only a control without text, which is
        // how a blank text box is found.
        if ((w->window_class->empty() || ClassOf(child) == *w->window_class) &&
            TextOf(child) == *w->text) {
          w->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

void Front(HWND window) {
  ::SetForegroundWindow(window);
  // Keys sent before the switch is complete would reach the previous window.
  WaitFor([&] { return ::GetForegroundWindow() == window; });
}

namespace {

void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT Key(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

}  // namespace

// Modifiers go down first and come up last: Alt+O is Alt down, O down, O up, Alt up. Without the
// final releases they would stay held for later keys.
void Press(WORD key, bool shift, bool alt) {
  std::vector<INPUT> inputs;
  if (alt) inputs.push_back(Key(VK_MENU, false));
  if (shift) inputs.push_back(Key(VK_SHIFT, false));
  inputs.push_back(Key(key, false));
  inputs.push_back(Key(key, true));
  if (shift) inputs.push_back(Key(VK_SHIFT, true));
  if (alt) inputs.push_back(Key(VK_MENU, true));
  Send(inputs);
}

// Sends each UTF-16 unit as a down and an up event carrying the character itself, so neither the
// keyboard layout nor Shift matters.
void Type(const std::wstring& text) {
  std::vector<INPUT> inputs;
  for (const wchar_t c : text) {
    for (const bool up : {false, true}) {
      INPUT input = {};
      input.type = INPUT_KEYBOARD;
      input.ki.wScan = c;
      input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
      inputs.push_back(input);
    }
  }
  Send(inputs);
}

std::string FileText(const std::filesystem::path& path) {
  std::string text;
  // Sharing is for reading only, so a file that another handle holds open for writing also gives
  // "(missing)".
  HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  char block[4096];
  DWORD got = 0;
  while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  ::CloseHandle(file);
  return text;
}

}  // namespace desktop
