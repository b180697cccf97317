#include "CommonDialog1.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

CommonDialog1::CommonDialog1(QWidget* parent)
    : parent_(parent),
      chooser_(&CommonDialog1::RunFileDialog),
      // The stored texts, in their stored order: the title, the initial file name and the
      // description of the one file type, which matches every file.
      dialog_title_(QStringLiteral("Output Netlist")),
      file_name_(QStringLiteral("*.*")),
      filter_(QStringLiteral("All Files (*)")) {}

void CommonDialog1::ShowSave() {
  const Request request{parent_, dialog_title_, file_name_, filter_,
                        (flags_ & kOverwritePrompt) != 0};
  std::optional<QString> chosen = chooser_(request);
  if (!chosen) {
    if (cancel_error_) throw CommonDialogError("the save dialog was cancelled");
    return;
  }
  file_name_ = *chosen;
}

std::optional<QString> CommonDialog1::RunFileDialog(const Request& request) {
  QFileDialog dialog(request.parent, request.title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(request.filter);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
  dialog.selectFile(request.file_name);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The name box starts with a pattern, and a pattern names no output file: one accepted
    // from the box filters the folder's list by it, stays in the box, and the dialog
    // asks again.
    const QFileInfo chosen(files.front());
    const QString base = chosen.fileName();
    if (!base.contains(QLatin1Char('*')) && !base.contains(QLatin1Char('?'))) {
      return files.front();
    }
    dialog.setNameFilters(QStringList{base, request.filter});
    dialog.selectNameFilter(base);
    dialog.setDirectory(chosen.absolutePath());
  }
}
