#include "Form1Win32.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CommonDialog1Win32.h"
#include "Declarations.h"
#include "Win32Text.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Wide;

// The dialog manager sends IDOK for Enter and IDCANCEL for Escape; no control has either id,
// so neither key presses a button.
constexpr int kFirstControlId = 100;

// Twips at the window's DPI: 15 twips to a pixel at 96 DPI.
int Pixels(int twips, UINT dpi) { return ::MulDiv(twips, static_cast<int>(dpi), 1440); }

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  return text;
}

// The system's dialog font at `dpi`, as the current dialogs of this system use it.
HFONT MessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  }
  return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

// The session log as a closing box's details show it. A task dialog grows with its text and
// cannot scroll, so a long log keeps its last lines, where a run's end and its problems are,
// and says how many it leaves out; the whole log is on standard error and in a --log file.
std::wstring LogDetails(const std::string& log) {
  constexpr std::size_t kShownLines = 40;
  std::string text = log;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  if (starts.size() > kShownLines) {
    const std::size_t left_out = starts.size() - (kShownLines - 1);
    text = "(" + std::to_string(left_out) + " earlier lines not shown)\n" +
           text.substr(starts[left_out]);
  }
  std::wstring wide = Wide(text);
  // The box breaks its lines at CR LF.
  std::wstring lines;
  for (const wchar_t c : wide) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

// TaskDialogIndirect is in version 6 of the common controls only, which the manifest asks
// for; where an older one was loaded anyway the closing box is a plain message box.
using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

TaskDialogIndirectCall FindTaskDialog() {
  HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogIndirectCall>(
      reinterpret_cast<void*>(::GetProcAddress(controls, "TaskDialogIndirect")));
}

// The system would scale a dialog made from a template by the template's dialog units when it
// moves to a monitor of another DPI; this one is placed in twips and rescales itself.
void KeepDpiChangesToItself(HWND dialog) {
  using Call = BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS);
  HMODULE user = ::GetModuleHandleW(L"user32.dll");
  // Windows 10 1703 and later; wine has none, and does not move windows between DPIs.
  const auto call = user != nullptr ? reinterpret_cast<Call>(reinterpret_cast<void*>(
                                          ::GetProcAddress(user, "SetDialogDpiChangeBehavior")))
                                    : nullptr;
  if (call != nullptr) call(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

void LoadCommonControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
}

// The closing box: the system's message box with the program's title, the text, OK alone and
// no icon, and the session log behind "Show Details...", as the toolkit's box gives it on
// Linux: started from the desktop or from KiCad there is no console to read the log in.
void ShowClosingBox(HWND owner, const std::wstring& title, const std::wstring& text,
                    const std::string& log) {
  if (const TaskDialogIndirectCall task_dialog = FindTaskDialog()) {
    const std::wstring details = LogDetails(log);
    TASKDIALOGCONFIG config = {};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Escape and the close box end it as they end a message box.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = text.c_str();
    if (!details.empty()) {
      config.pszExpandedInformation = details.c_str();
      config.pszCollapsedControlText = L"Show Details...";
      config.pszExpandedControlText = L"Hide Details...";
    }
    if (SUCCEEDED(task_dialog(&config, nullptr, nullptr, nullptr))) return;
  }
  ::MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

// Form1 on Windows: a dialog made from an empty template, its controls placed in pixels from
// the twips of the form, so that the client area and every control have the form's size at
// any DPI, and a message loop of the program's own, since OK runs the netlister inside it.
class Form1Dialog : public DialogHost {
 public:
  explicit Form1Dialog(const FormDefinition& form) : form_(form) {}
  Form1Dialog(const Form1Dialog&) = delete;
  Form1Dialog& operator=(const Form1Dialog&) = delete;
  ~Form1Dialog() override {
    if (dialog_ != nullptr) ::DestroyWindow(dialog_);
    if (owner_ != nullptr) ::DestroyWindow(owner_);
    if (font_ != nullptr) ::DeleteObject(font_);
  }

  int Run();

  int32_t WindowHandle() override {
    // Window handles have 32 significant bits on 64-bit Windows too, so that 32-bit programs
    // can hand them on; the library takes them as such.
    return static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(dialog_));
  }

  void ShowMessage(const char* text) override {
    ShowClosingBox(dialog_, Wide(form_.title), Wide(text), SessionLogText());
  }

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();
  void Place(UINT dpi, const RECT* suggested);
  HWND Control(const char* name) const;
  void BrowseButtonClick();
  void MakeNetlistClick();
  void End(int status);

  const FormDefinition& form_;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  std::array<HWND, 7> controls_ = {};
  HWND last_focus_ = nullptr;
  CommonDialog1 common_dialog1_;
  std::wstring output_name_;
  bool ended_ = false;
  int status_ = 0;
};

int Form1Dialog::Run() {
  LoadCommonControls();
  // A hidden owner keeps the dialog out of the task bar, as the system's own dialogs without a
  // parent are, with the caption and frame of a dialog.
  owner_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
  // An empty template: a fixed dialog frame with a caption and the close box, no minimise or
  // maximise box, placed where the system places a new window. The sizes follow in pixels.
  struct alignas(DWORD) Template {
    WORD version = 1, signature = 0xFFFF;
    DWORD help_id = 0, extended_style = 0;
    DWORD style = DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
    WORD items = 0;
    // x = 0x8000 is the template's CW_USEDEFAULT.
    short x = static_cast<short>(0x8000), y = 0, cx = 100, cy = 50;
    WORD menu = 0, window_class = 0, title = 0;
  } dialog_template;
  dialog_ = ::CreateDialogIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(&dialog_template), owner_,
      &Form1Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  if (dialog_ == nullptr) {
    std::fprintf(stderr, "%s: cannot show the dialog: %s\n", form_.program,
                 platform::win32::Describe(::GetLastError()).c_str());
    std::fflush(stderr);
    return 2;
  }
  ::ShowWindow(dialog_, SW_SHOWNORMAL);
  ::SetForegroundWindow(dialog_);

  MSG message;
  while (!ended_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(dialog_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return status_;
}

INT_PTR CALLBACK Form1Dialog::Procedure(HWND dialog, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<Form1Dialog*>(lparam);
    self->dialog_ = dialog;
  }
  auto* self = reinterpret_cast<Form1Dialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  if (self == nullptr) return FALSE;
  try {
    return self->Handle(message, wparam, lparam);
  } catch (const std::exception&) {
    // No exception may unwind through the system's code; a command that failed ends here.
    return TRUE;
  }
}

INT_PTR Form1Dialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      KeepDpiChangesToItself(dialog_);
      CreateControls();
      Place(::GetDpiForWindow(dialog_), nullptr);
      ::SetWindowTextW(dialog_, Wide(form_.caption).c_str());
      // The first in the tab order has the focus: FALSE keeps the system from choosing.
      ::SetFocus(::GetNextDlgTabItem(dialog_, nullptr, FALSE));
      return FALSE;
    case WM_DPICHANGED:
      Place(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return TRUE;
    case WM_CLOSE:
      // The close box ends the program as Cancel does, without a run.
      End(0);
      return TRUE;
    case WM_COMMAND: {
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wparam);
      if (id < kFirstControlId || id >= kFirstControlId + form_.control_count) return TRUE;
      const std::string name = form_.controls[id - kFirstControlId].name;
      if (name == "BrowseButton") {
        BrowseButtonClick();
      } else if (name == "MakeNetlist") {
        MakeNetlistClick();
      } else if (name == "CancelButton") {
        End(0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void Form1Dialog::CreateControls() {
  // The dialog manager goes from control to control in the order they were made, skipping
  // those that take no focus: made in the tab order, with the label just before the text box,
  // the label's access key takes the focus to the text box it names.
  std::vector<int> order;
  for (int i = 0; i < form_.control_count; ++i) {
    if (form_.controls[i].kind != ControlKind::kLabel) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return form_.controls[a].tab_order < form_.controls[b].tab_order;
  });
  for (int i = 0; i < form_.control_count; ++i) {
    if (form_.controls[i].kind != ControlKind::kLabel) continue;
    auto text_box = std::find_if(order.begin(), order.end(), [&](int j) {
      return form_.controls[j].kind == ControlKind::kTextBox;
    });
    order.insert(text_box, i);
  }

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const int i : order) {
    const ControlDefinition& control = form_.controls[i];
    const wchar_t* window_class = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    DWORD extended_style = 0;
    switch (control.kind) {
      case ControlKind::kLabel:
        window_class = L"STATIC";
        style = WS_CHILD | WS_VISIBLE | SS_LEFT;
        break;
      case ControlKind::kTextBox:
        window_class = L"EDIT";
        style |= ES_AUTOHSCROLL;
        extended_style = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::kButton:
        // Never BS_DEFPUSHBUTTON: the dialog has no default button.
        style |= BS_PUSHBUTTON;
        break;
      case ControlKind::kCheckBox:
        style |= BS_AUTOCHECKBOX;
        break;
    }
    HWND window = ::CreateWindowExW(
        extended_style, window_class, Wide(control.caption).c_str(), style, 0, 0, 0, 0, dialog_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)), instance, nullptr);
    controls_[static_cast<std::size_t>(i)] = window;
    // The boxes show the run options as the command line set them; clear at start otherwise.
    const std::string name = control.name;
    if (name == "Check1") ::SendMessageW(window, BM_SETCHECK, SortNetsByName, 0);
    if (name == "Check2") ::SendMessageW(window, BM_SETCHECK, OmitGridArrayPinNumbers, 0);
  }
  common_dialog1_.SetOwner(dialog_);
}

void Form1Dialog::Place(UINT dpi, const RECT* suggested) {
  HFONT font = MessageFont(dpi);
  const int client_width = Pixels(form_.client_width, dpi);
  const int client_height = Pixels(form_.client_height, dpi);

  HDC context = ::GetDC(dialog_);
  HGDIOBJ before = ::SelectObject(context, font);
  for (int i = 0; i < form_.control_count; ++i) {
    const ControlDefinition& control = form_.controls[i];
    HWND window = controls_[static_cast<std::size_t>(i)];
    int width = Pixels(control.width, dpi);
    // The places were chosen for a narrower font than this system's; a left-aligned caption
    // that no longer fits grows to the right rather than being cut off.
    if (control.kind == ControlKind::kLabel || control.kind == ControlKind::kCheckBox) {
      const std::wstring caption = Wide(control.caption);
      RECT extent = {0, 0, 0, 0};
      ::DrawTextW(context, caption.c_str(), -1, &extent, DT_CALCRECT | DT_SINGLELINE);
      int needed = extent.right - extent.left;
      if (control.kind == ControlKind::kCheckBox) {
        needed += ::GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + Pixels(90, dpi);
      }
      width = std::max(width, std::min(needed, client_width - Pixels(control.left, dpi)));
    }
    ::SetWindowPos(window, nullptr, Pixels(control.left, dpi), Pixels(control.top, dpi), width,
                   Pixels(control.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  ::SelectObject(context, before);
  ::ReleaseDC(dialog_, context);
  if (font_ != nullptr) ::DeleteObject(font_);
  font_ = font;

  // The frame around a client area of exactly the form's size.
  RECT frame = {0, 0, client_width, client_height};
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_STYLE));
  const DWORD extended_style = static_cast<DWORD>(::GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, extended_style, dpi);
  if (suggested != nullptr) {
    ::SetWindowPos(dialog_, nullptr, suggested->left, suggested->top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ::SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND Form1Dialog::Control(const char* name) const {
  for (int i = 0; i < form_.control_count; ++i) {
    if (std::string(form_.controls[i].name) == name) return controls_[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

void Form1Dialog::BrowseButtonClick() {
  common_dialog1_.SetCancelError(true);
  // Whatever fails from here on, a cancel above all, ends the command without a word and
  // keeps the name and the text box as they were.
  try {
    common_dialog1_.SetFlags(common_dialog1_.Flags() | CommonDialog1::kOverwritePrompt);
    common_dialog1_.ShowSave();
    output_name_ = common_dialog1_.FileName();
    ::SetWindowTextW(Control("Text1"), output_name_.c_str());
  } catch (const std::exception&) {
  }
}

void Form1Dialog::MakeNetlistClick() {
  if (form_.takes_run_options) {
    HWND check1 = Control("Check1");
    HWND check2 = Control("Check2");
    SortNetsByName = check1 != nullptr && ::SendMessageW(check1, BM_GETCHECK, 0, 0) != 0;
    OmitGridArrayPinNumbers = check2 != nullptr && ::SendMessageW(check2, BM_GETCHECK, 0, 0) != 0;
  }
  output_name_ = WindowText(Control("Text1"));
  if (output_name_.empty()) return;
  // The window is hidden, not destroyed: the run still needs its handle.
  ::ShowWindow(dialog_, SW_HIDE);
  SetDialogHost(this);
  const int status =
      MakeNetlistRun(form_, Narrow(output_name_.data(), static_cast<int>(output_name_.size())));
  SetDialogHost(nullptr);
  End(status);
}

void Form1Dialog::End(int status) {
  if (ended_) return;
  ended_ = true;
  status_ = status;
  ::ShowWindow(dialog_, SW_HIDE);
  // Wakes the loop, which then sees the end.
  ::PostMessageW(dialog_, WM_NULL, 0, 0);
}

}  // namespace

bool Win32DesktopReachable(std::string& why) {
  // A service or a session without a desktop of its own has a window station that shows
  // nothing: a window there would wait for a user who never sees it.
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  HWINSTA station = ::GetProcessWindowStation();
  if (station != nullptr &&
      ::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
      (flags.dwFlags & WSF_VISIBLE) == 0) {
    why = "the window station is not interactive";
    return false;
  }
  // Wine without a display, for one, has a window station but makes no window.
  HWND probe = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  if (probe == nullptr) {
    why = "no window can be made on this desktop";
    return false;
  }
  ::DestroyWindow(probe);
  return true;
}

int RunWin32Form1(const FormDefinition& form) {
  Form1Dialog dialog(form);
  return dialog.Run();
}

int Win32AskForDesign(const FormDefinition&, std::string& design) {
  LoadCommonControls();
  std::vector<wchar_t> name(32768, L'\0');
  static const wchar_t kFilter[] =
      L"KiCad netlists (*.net;*.xml)\0*.net;*.xml\0All files (*.*)\0*.*\0";
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = L"Open KiCad Netlist";
  // The programs read a file that is there; the dialog says so before it closes.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) return ::CommDlgExtendedError() == 0 ? 0 : 2;
  design = Narrow(name.data(), static_cast<int>(std::wstring(name.data()).size()));
  return 1;
}

void Win32ShowStartFailure(const FormDefinition& form, const std::string& text) {
  LoadCommonControls();
  std::wstring lines;
  for (const wchar_t c : Wide(text)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  ::MessageBoxW(nullptr, lines.c_str(), Wide(form.title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
