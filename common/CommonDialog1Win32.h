#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

/// The error a save dialog raises when the user cancels it and CancelError is set.
class CommonDialogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The dialog's save-file dialog on Windows: the system's common save dialog behind the few
/// members the Browse command uses. It keeps its stored texts and its last chosen name between
/// showings. `owner` is the window it is modal to, as the window's handle (an HWND).
class CommonDialog1 {
 public:
  /// The option flag that asks before an existing file is replaced.
  static constexpr int32_t kOverwritePrompt = 2;

  /// What one showing of the chooser is asked to do.
  struct Request {
    void* owner;
    std::wstring title;
    std::wstring file_name;  ///< the name the chooser starts with
    std::wstring filter;     ///< description, NUL, patterns, NUL: one file type
    int32_t flags;           ///< the option flags, the system's own (kOverwritePrompt among them)
  };
  explicit CommonDialog1(void* owner = nullptr);

  void SetOwner(void* owner) { owner_ = owner; }

  bool CancelError() const { return cancel_error_; }
  void SetCancelError(bool cancel_error) { cancel_error_ = cancel_error; }

  int32_t Flags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }

  /// Shows the dialog as a modal save dialog. A cancel throws CommonDialogError when
  /// CancelError is set and otherwise leaves FileName as it was.
  void ShowSave();

  /// The chosen file name, a full path after a pick.
  const std::wstring& FileName() const { return file_name_; }

  /// Shows the system's save dialog (GetSaveFileNameW) for `request`: the chosen name, or
  /// nothing when the user cancelled it or it could not be shown.
  static std::optional<std::wstring> RunFileDialog(const Request& request);

 private:
  void* owner_;
  bool cancel_error_ = false;
  int32_t flags_ = 0;
  std::wstring dialog_title_;
  std::wstring file_name_;
  std::wstring filter_;
};
