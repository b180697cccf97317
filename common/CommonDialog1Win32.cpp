#include "CommonDialog1Win32.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

CommonDialog1::CommonDialog1(void* owner)
    : owner_(owner),
      // The stored texts, in their stored order: the title, the initial file name and the
      // description of the one file type, which matches every file.
      dialog_title_(L"Output Netlist"),
      file_name_(L"*.*"),
      filter_(std::wstring(L"All Files\0*.*\0", 14)) {}

void CommonDialog1::ShowSave() {
  const Request request{owner_, dialog_title_, file_name_, filter_, flags_};
  std::optional<std::wstring> chosen = RunFileDialog(request);
  if (!chosen) {
    if (cancel_error_) throw CommonDialogError("the save dialog was cancelled");
    return;
  }
  file_name_ = *chosen;
}

std::optional<std::wstring> CommonDialog1::RunFileDialog(const Request& request) {
  // Room for a long path; the dialog starts with the last name in it. A pattern there, as
  // "*.*" is, filters the folder's list and is never taken for a file name.
  std::vector<wchar_t> name(32768, L'\0');
  request.file_name.copy(name.data(), name.size() - 1);
  const std::wstring filter = request.filter + L'\0';
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(request.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrTitle = request.title.c_str();
  // The flags are the system's own, as the form's option flags are (2 asks before an
  // existing file is replaced); the dialog of this age is the one without hooks.
  dialog.Flags = static_cast<DWORD>(request.flags) | OFN_EXPLORER | OFN_PATHMUSTEXIST |
                 OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  return std::wstring(name.data());
}
