/*
 * Checks how CommonDialog1 asks for a save name, at two levels. With a chooser set by the test no
 * window opens: a lambda records the request and returns a pick or a cancel, and the tests look at
 * what ShowSave makes of it. The last test runs the default chooser, RunFileDialog, which blocks
 * in a modal loop, so its answers are armed through WhenShown beforehand.
 */
#include "CommonDialog1.h"

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "WhenShown.h"

namespace {

TEST(CommonDialog1Test, ShowSaveAsksTheChooserAndKeepsItsPick) {
  struct Case {
    const char* why;
    bool cancel_error;
    int32_t flags;
    std::optional<QString> answer;
    bool throws;
    bool confirm_overwrite;
    QString file_name_after;
  };
  // Only bit 2 of the flags decides confirm_overwrite: 2 turns it on, while 1 | 4 = 5 lacks that
  // bit and leaves it off.
  const Case cases[] = {
      {"a pick becomes the file name", true, 2, QStringLiteral("/d/out.wir"), false, true,
       QStringLiteral("/d/out.wir")},
      {"without flag 2 nothing is confirmed", false, 1 | 4, QStringLiteral("/d/x"), false, false,
       QStringLiteral("/d/x")},
      {"a cancel raises the error when asked to", true, 2, std::nullopt, true, true,
       QStringLiteral("*.*")},
      {"a cancel without it keeps the name", false, 0, std::nullopt, false, false,
       QStringLiteral("*.*")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CommonDialog1 dialog;
    // Empty until the chooser is called, so the ASSERT below ends the test before the request is
    // read if ShowSave did not ask.
    std::optional<CommonDialog1::Request> asked;
    dialog.SetChooser([&](const CommonDialog1::Request& request) {
      asked = request;
      return c.answer;
    });
    dialog.SetCancelError(c.cancel_error);
    dialog.SetFlags(c.flags);
    if (c.throws) {
      EXPECT_THROW(dialog.ShowSave(), CommonDialogError);
    } else {
      EXPECT_NO_THROW(dialog.ShowSave());
    }
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->title, QStringLiteral("Output Netlist"));
    EXPECT_EQ(asked->file_name, QStringLiteral("*.*"));
    EXPECT_EQ(asked->filter, QStringLiteral("All Files (*)"));
    EXPECT_EQ(asked->confirm_overwrite, c.confirm_overwrite);
    // After a cancel the name is still the initial *.*, whether or not ShowSave threw.
    EXPECT_EQ(dialog.FileName(), c.file_name_after);
    EXPECT_EQ(dialog.Flags(), c.flags);
  }
}

TEST(CommonDialog1Test, TheNextShowingStartsFromThePick) {
  CommonDialog1 dialog;
  // Overwritten at each showing, so at the end it holds the name in the second request.
  QString started_with;
  dialog.SetChooser([&](const CommonDialog1::Request& request) {
    started_with = request.file_name;
    return std::optional<QString>(QStringLiteral("/d/first.wir"));
  });
  dialog.ShowSave();
  dialog.ShowSave();
  EXPECT_EQ(started_with, QStringLiteral("/d/first.wir"));
}

// The default chooser is the toolkit's own save dialog, set up from the request. Each showing
// is answered like a user would: a name typed into the name box and accepted, or a cancel.
TEST(CommonDialog1Test, FileDialogIsASaveDialogFromTheRequest) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The test never creates this file, so accepting its name raises no overwrite question even with
  // confirmation on.
  const QString target = QDir(folder.path()).filePath(QStringLiteral("board.wir"));
  const QString first_showing = QStringLiteral("Output Netlist|All Files (*)|*.*|save");
  struct Case {
    const char* why;
    bool confirm_overwrite;
    std::vector<QString> typed;  // one per showing; an empty one cancels
    std::optional<QString> expected;
    QStringList showings;
  };
  const Case cases[] = {
      {"cancelled", true, {QString()}, std::nullopt, {first_showing + "|confirm"}},
      {"typed and accepted", false, {target}, target, {first_showing + "|replace"}},
      {"the pattern filters, then a name",
       true,
       {QStringLiteral("*.*"), target},
       target,
       {first_showing + "|confirm",
        QStringLiteral("Output Netlist|*.*;All Files (*)|*.*|save|confirm")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QStringList showings;
    std::size_t next = 0;
    // Held in a named std::function because it hands itself to WhenShown again when a further
    // showing is due.
    std::function<void(QFileDialog*)> answer = [&](QFileDialog* shown) {
      auto* name_box = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name_box, nullptr);
      showings << QStringList{shown->windowTitle(), shown->nameFilters().join(';'),
                              name_box->text(),
                              shown->acceptMode() == QFileDialog::AcceptSave ? "save" : "open",
                              shown->testOption(QFileDialog::DontConfirmOverwrite) ? "replace"
                                                                                   : "confirm"}
                      .join('|');
      // A showing beyond the list counts as a cancel, so it ends as a mismatch below instead of
      // blocking the test.
      const QString typed = next < c.typed.size() ? c.typed[next] : QString();
      ++next;
      if (typed.isEmpty()) {
        shown->reject();
        return;
      }
      name_box->setText(typed);
      // WhenShown serves one window, so the next answer is armed before this dialog closes and the
      // following one blocks.
      if (next < c.typed.size()) WhenShown<QFileDialog>(answer);
      // QFileDialog::accept is protected; the call through QDialog still reaches it because it is
      // virtual.
      static_cast<QDialog*>(shown)->accept();  // the dialog's own accept, as its button does
    };
    WhenShown<QFileDialog>(answer);
    const std::optional<QString> chosen = CommonDialog1::RunFileDialog(
        {nullptr, QStringLiteral("Output Netlist"), QStringLiteral("*.*"),
         QStringLiteral("All Files (*)"), c.confirm_overwrite});
    EXPECT_EQ(chosen.value_or(QStringLiteral("(none)")), c.expected.value_or("(none)"));
    EXPECT_EQ(showings.join('\n').toStdString(), c.showings.join('\n').toStdString());
  }
}

}  // namespace
