#pragma once

// What the Windows desktop tests share: starting a built program with pipes for its standard
// streams, as Explorer's children and KiCad's generators get them, finding its windows by
// title, and a user at the keyboard.

#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace desktop {

/// `text` (UTF-8) in UTF-16, and back.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text);

/// The Windows path of a path the build gave (a POSIX one under wine is on drive Z:).
std::wstring WindowsPath(const std::string& path);

/// The whole content of the file at `path`, or "(missing)" where it cannot be opened.
std::string FileText(const std::filesystem::path& path);

/// A folder of the test's own under the system's temporary folder, removed with what it holds.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// The names in it.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

/// What a finished program gave.
struct Finished {
  std::string out, err;
  int exit_status = -1;  ///< -1 when it had to be ended
};

/// A program started with `input` on its standard input and its two outputs read into
/// strings, in `folder`.
class Started {
 public:
  Started(const std::wstring& program, const std::vector<std::wstring>& args,
          const std::string& input, const std::filesystem::path& folder);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  DWORD id() const { return process_.dwProcessId; }
  bool Running() const;
  /// Waits for the end for up to `seconds`, then ends it; what it gave.
  Finished Finish(int seconds = 60);

 private:
  PROCESS_INFORMATION process_ = {};
  HANDLE out_ = nullptr, err_ = nullptr;
  std::string out_text_, err_text_;
  std::thread out_reader_, err_reader_;
  bool finished_ = false;
  Finished result_;
};

/// The shown top-level window of process `id` titled exactly `title`, once it shows; nullptr
/// when none did within half a minute.
HWND WaitForWindow(DWORD id, const std::wstring& title);

/// Whether `window` is gone or hidden within half a minute.
bool WaitUntilGone(HWND window);

/// The control with the keyboard focus in `window`'s thread.
HWND Focus(HWND window);

/// Waits for the focus in `window`'s thread to reach `control`; false after half a minute.
bool WaitForFocus(HWND window, HWND control);

/// A control's class and text, as the other process holds them.
std::wstring ClassOf(HWND control);
std::wstring TextOf(HWND control);

/// The child controls of `window` in their order, which is the dialog manager's.
std::vector<HWND> Children(HWND window);

/// The first child of `window` of class `window_class` (any if empty) whose text is `text`.
HWND FindChild(HWND window, const std::wstring& window_class, const std::wstring& text);

/// Waits until `predicate` holds; false after half a minute.
template <class Predicate>
bool WaitFor(Predicate predicate) {
  for (int poll = 0; poll < 600; ++poll) {
    if (predicate()) return true;
    ::Sleep(50);
  }
  return predicate();
}

/// The keyboard: keys go to the window in front, which `Front` makes `window`.
void Front(HWND window);
/// Presses a virtual key, with Shift and Alt held when asked.
void Press(WORD key, bool shift = false, bool alt = false);
/// Types `text` as characters.
void Type(const std::wstring& text);

}  // namespace desktop
