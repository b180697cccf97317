#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QString>

class QWidget;

/// The error a save dialog raises when the user cancels it and CancelError is set.
class CommonDialogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The dialog's save-file dialog: a modal file chooser behind the few members the Browse
/// command uses. It keeps its stored texts and its last chosen name between showings.
class CommonDialog1 {
 public:
  /// The option flag that asks before an existing file is replaced.
  static constexpr int32_t kOverwritePrompt = 2;

  /// What one showing of the chooser is asked to do.
  struct Request {
    QWidget* parent;
    QString title;
    QString file_name;  ///< the name the chooser starts with
    QString filter;     ///< one file type, in the chooser's "Description (patterns)" form
    bool confirm_overwrite;
  };
  /// Shows the chooser; the chosen name, or nothing when the user cancelled.
  using Chooser = std::function<std::optional<QString>(const Request&)>;

  /// A dialog that shows the platform's file chooser over `parent`.
  explicit CommonDialog1(QWidget* parent = nullptr);

  /// Replaces the chooser, so that tests can answer without a modal window.
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  bool CancelError() const { return cancel_error_; }
  void SetCancelError(bool cancel_error) { cancel_error_ = cancel_error; }

  int32_t Flags() const { return flags_; }
  void SetFlags(int32_t flags) { flags_ = flags; }

  /// Shows the dialog as a modal save dialog. A cancel throws CommonDialogError when
  /// CancelError is set and otherwise leaves FileName as it was.
  void ShowSave();

  /// The chosen file name, a full path after a pick.
  const QString& FileName() const { return file_name_; }

  /// The chooser used when none is set: a QFileDialog in save mode.
  static std::optional<QString> RunFileDialog(const Request& request);

 private:
  QWidget* parent_;
  Chooser chooser_;
  bool cancel_error_ = false;
  int32_t flags_ = 0;
  QString dialog_title_;
  QString file_name_;
  QString filter_;
};
