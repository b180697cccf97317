#include "Form1Qt.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "CorvaneForm.h"
#include "Declarations.h"
#include "DravelnetForm.h"
#include "WhenShown.h"

namespace {
void NoHook() {}
}  // namespace

// This binary's format module writes nothing: its runs are there for the dialog's side.
const FormatHooks kFormatHooks = {NoHook, NoHook, NoHook, NoHook, NoHook, NoHook};

namespace {

/// A Form1 window whose run and end are recorded instead of made.
struct Harness {
  // The callbacks read the fields when the window calls them, not when it is made, so a test may
  // set run_status or log after construction.
  explicit Harness(const FormDefinition& form)
      : window(
            form,
            [this](const FormDefinition& run_form, const std::string& name) {
              runs.push_back(name);
              visible_in_run = window.isVisible();
              form_in_run = &run_form;
              return run_status;
            },
            [this](int status) { ends.push_back(status); }, [this] { return log; }) {}

  template <class T>
  T* Find(const char* name) {
    // The lookup needs both the object name and the type to match. Check1 and Check2 exist only on
    // the corvane form, so ask for them only there.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // click() delivers the signal before it returns, so runs and ends can be checked on the next
  // line.
  void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
  // Needed by tests that send keys or read the focus, as QApplication::focusWidget() is null while
  // no window of the program is active.
  void ShowAndActivate() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  std::vector<std::string> runs;
  std::vector<int> ends;
  int run_status = 0;
  std::string log;  ///< what the closing box is given as the session log
  // Starts as true, so a false afterwards can only come from a run that found the window hidden.
  bool visible_in_run = true;
  const FormDefinition* form_in_run = nullptr;
  // Declared last: the fields its callbacks use are then constructed before it and destroyed after
  // it.
  Form1Window window;
};

/// The window as text: caption and client size, then every control with its kind, caption
/// and pixel geometry, then the controls that Tab visits, from the one that has the focus.
std::string Describe(Form1Window& window) {
  std::ostringstream out;
  out << '"' << window.windowTitle().toStdString() << "\" " << window.width() << 'x'
      << window.height() << (window.minimumSize() == window.maximumSize() ? " fixed" : "") << '\n';
  for (const char* name :
       {"Label1", "Text1", "BrowseButton", "MakeNetlist", "Check1", "Check2", "CancelButton"}) {
    auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    // A control the form lacks leaves no line, so a check box turning up in dravelnet would show
    // as an extra one.
    if (widget == nullptr) continue;
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) caption = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
    // A check box is also a QAbstractButton, so the line above has already set its caption and
    // this one appends the state, as in "Sort &Nets by Net Name[ ]".
    if (auto* box = qobject_cast<QCheckBox*>(widget)) caption += box->isChecked() ? "[x]" : "[ ]";
    const QRect r = widget->geometry();
    out << name << ' ' << widget->metaObject()->className() << " \"" << caption.toStdString()
        << "\" " << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height() << '\n';
  }
  out << "tab:";
  QWidget* first = window.focusWidget();
  QWidget* at = first;
  // The focus chain is a ring, so the walk ends when it is back at its start. Without a focus
  // widget there is no start, and the list stays empty.
  do {
    if (at == nullptr) break;
    // The chain also holds the window itself, widgets inside other controls and ones that Tab
    // skips, such as labels; only direct children that accept Tab are listed.
    if (at->parentWidget() == &window && (at->focusPolicy() & Qt::TabFocus) != 0) {
      out << ' ' << at->objectName().toStdString();
    }
    at = at->nextInFocusChain();
  } while (at != first);
  out << '\n';
  return out.str();
}

TEST(Form1WindowTest, LayoutCaptionsAndTabOrderOfBothDialogs) {
  struct Case {
    const FormDefinition& form;
    const char* screenshot;
    std::string expected;
  };
  // The {265} in the Check2 line is a mark, not a width: it is replaced below once the real font
  // is known.
  const Case cases[] = {
      {kCorvaneForm, "corvane-form1.png",
       "\"Netlist Generation for Corvane Format\" 481x171 fixed\n"
       "Label1 QLabel \"&Output Filename:\" 24,16 161x17\n"
       "Text1 QLineEdit \"\" 24,40 289x25\n"
       "BrowseButton QPushButton \"&Browse...\" 336,40 65x25\n"
       "MakeNetlist QPushButton \"OK\" 336,80 65x25\n"
       "Check1 QCheckBox \"Sort &Nets by Net Name[ ]\" 24,88 185x17\n"
       "Check2 QCheckBox \"Do not output pin numbers for Grid Array parts[ ]\" 24,128 {265}x17\n"
       "CancelButton QPushButton \"&Cancel\" 336,128 105x25\n"
       "tab: MakeNetlist Text1 BrowseButton CancelButton Check1 Check2\n"},
      {kDravelnetForm, "dravelnet-form1.png",
       "\"Netlist Generation For Dravel\" 395x161 fixed\n"
       "Label1 QLabel \"Output Filename:\" 24,16 161x17\n"
       "Text1 QLineEdit \"\" 24,40 201x25\n"
       "BrowseButton QPushButton \"Browse...\" 248,40 65x25\n"
       "MakeNetlist QPushButton \"OK\" 248,80 65x25\n"
       "CancelButton QPushButton \"Cancel\" 248,120 105x25\n"
       "tab: MakeNetlist Text1 BrowseButton CancelButton\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.program);
    Harness harness(c.form);
    harness.ShowAndActivate();
    // Check2's caption is wider than its place in some fonts; the place then grows to the
    // right to show it whole. Every other place is the table's in any font.
    std::string expected = c.expected;
    // Only corvane has Check2, and only its text has the mark. Without this guard, dravelnet's
    // find would return npos and replace would throw.
    if (auto* check2 = harness.window.findChild<QWidget*>(QStringLiteral("Check2"))) {
      // With a size hint of 300 the line reads 300x17; with 240 it stays at 265x17.
      const std::string width = std::to_string(std::max(265, check2->sizeHint().width()));
      expected.replace(expected.find("{265}"), 5, width);
    }
    EXPECT_EQ(Describe(harness.window), expected);
    EXPECT_EQ(QApplication::focusWidget(), harness.Find<QWidget>("MakeNetlist"));
    // A title bar with the close box and neither a minimise nor a maximise box; the toolkit
    // adds the system menu that carries the close box.
    EXPECT_EQ(harness.window.windowFlags(), Qt::Tool | Qt::CustomizeWindowHint |
                                                Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                Qt::WindowCloseButtonHint);
    for (const char* name : {"BrowseButton", "MakeNetlist", "CancelButton"}) {
      auto* button = harness.Find<QPushButton>(name);
      // A button with either property can be pressed by Enter, which EnterAndEscapePressNothing
      // rules out.
      EXPECT_FALSE(button->autoDefault() || button->isDefault()) << name;
    }
    // Saving does not create folders, so the screenshot folder must exist before the test runs.
    const QString png = QStringLiteral(FORM1_SCREENSHOT_DIR "/") + c.screenshot;
    EXPECT_TRUE(harness.window.grab().save(png)) << png.toStdString();
  }
}

// --sort-nets and --omit-grid-array-pins set the run options before the window is made; its
// boxes start as they stand.
TEST(Form1WindowTest, CheckBoxesStartAsTheCommandLineSetTheRunOptions) {
  struct Case {
    bool sort, omit;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sort) + std::to_string(c.omit));
    // Set before the Harness is made, because the window takes the boxes' starting state from
    // these globals.
    SortNetsByName = c.sort;
    OmitGridArrayPinNumbers = c.omit;
    Harness harness(kCorvaneForm);
    EXPECT_EQ(harness.Find<QCheckBox>("Check1")->isChecked(), c.sort);
    EXPECT_EQ(harness.Find<QCheckBox>("Check2")->isChecked(), c.omit);
    // The boxes still decide: OK takes them as the user left them.
    harness.Find<QCheckBox>("Check1")->setChecked(!c.sort);
    harness.Find<QLineEdit>("Text1")->setText(QStringLiteral("out.wir"));
    harness.Click("MakeNetlist");
    // For sort = true and omit = false, Check1 starts ticked and is cleared, so OK must leave both
    // options false. Check2 is not touched and must give back the value it started with.
    EXPECT_EQ(SortNetsByName, !c.sort);
    EXPECT_EQ(OmitGridArrayPinNumbers, c.omit);
  }
  // Later tests in this process read the same globals, so they go back to their defaults.
  SortNetsByName = false;
  OmitGridArrayPinNumbers = false;
}

// Alt+O belongs to the label, which cannot take the focus and passes it to its buddy Text1; Alt+N
// belongs to Check1 itself. Only corvane's captions carry these access keys.
TEST(Form1WindowTest, LabelAccessKeyFocusesTheTextBox) {
  Harness harness(kCorvaneForm);
  harness.ShowAndActivate();
  QTest::keyClick(&harness.window, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), harness.Find<QWidget>("Text1"));
  QTest::keyClick(&harness.window, Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), harness.Find<QWidget>("Check1"));
}

TEST(Form1WindowTest, EnterAndEscapePressNothing) {
  for (const FormDefinition* form : {&kCorvaneForm, &kDravelnetForm}) {
    SCOPED_TRACE(form->program);
    Harness harness(*form);
    harness.ShowAndActivate();
    auto* text1 = harness.Find<QLineEdit>("Text1");
    text1->setFocus();
    // With a name in the box a stray press of OK would be recorded as a run; with an empty box it
    // would go unnoticed.
    QTest::keyClicks(text1, QStringLiteral("out.net"));
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::keyClick(text1, Qt::Key_Enter);
    QTest::keyClick(text1, Qt::Key_Escape);
    // Escape is tried once more with the focus on a button, since the text box could have handled
    // the key differently.
    harness.Find<QWidget>("MakeNetlist")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(harness.runs.empty());
    EXPECT_TRUE(harness.ends.empty());
    EXPECT_TRUE(harness.window.isVisible());
    EXPECT_EQ(text1->text(), QStringLiteral("out.net"));
  }
}

TEST(Form1WindowTest, OkTakesTheOptionsThenRunsWithTheUntrimmedName) {
  struct Case {
    const char* why;
    const FormDefinition& form;
    bool tick1, tick2;
    QString text;
    // Empty means that OK must not start a run, and the window then has to stay open.
    std::vector<std::string> runs;
    bool sort_after, omit_after;
  };
  const Case cases[] = {
      {"empty name: no run, options still taken", kCorvaneForm, true, false, "", {}, true, false},
      {"one space is a name", kCorvaneForm, false, true, " ", {" "}, false, true},
      {"spaces kept on both sides",
       kCorvaneForm,
       false,
       false,
       " a b.wir ",
       {" a b.wir "},
       false,
       false},
      {"dravelnet takes no options", kDravelnetForm, false, false, "x.net", {"x.net"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Values the click must overwrite in corvane and must leave alone in dravelnet.
    SortNetsByName = true;
    OmitGridArrayPinNumbers = true;
    Harness harness(c.form);
    // Differs from the 0 that Cancel reports, so finding 1 in ends shows that the run's own result
    // was passed on.
    harness.run_status = 1;
    harness.window.show();
    if (c.form.takes_run_options) {
      harness.Find<QCheckBox>("Check1")->setChecked(c.tick1);
      harness.Find<QCheckBox>("Check2")->setChecked(c.tick2);
    }
    harness.Find<QLineEdit>("Text1")->setText(c.text);
    harness.Click("MakeNetlist");
    EXPECT_EQ(harness.runs, c.runs);
    EXPECT_EQ(SortNetsByName, c.sort_after);
    EXPECT_EQ(OmitGridArrayPinNumbers, c.omit_after);
    if (c.runs.empty()) {
      EXPECT_TRUE(harness.window.isVisible());
      EXPECT_TRUE(harness.ends.empty());
    } else {
      // The window must already be hidden when the run starts, not only after it.
      EXPECT_FALSE(harness.visible_in_run);
      // Compares addresses: the run must get the very form the window was made with, not a copy.
      EXPECT_EQ(harness.form_in_run, &c.form);
      EXPECT_EQ(harness.ends, std::vector<int>{1});
    }
  }
  SortNetsByName = false;
  OmitGridArrayPinNumbers = false;
}

TEST(Form1WindowTest, BrowseCancelKeepsTextAndPickThenEditRunsTheEditedText) {
  Harness harness(kCorvaneForm);
  harness.window.show();
  auto* text1 = harness.Find<QLineEdit>("Text1");
  // The chooser captures this by reference, so assigning it changes what the next Browse returns;
  // empty stands for a cancel.
  std::optional<QString> answer;
  bool confirm = false;
  harness.window.SaveDialog().SetChooser([&](const CommonDialog1::Request& request) {
    confirm = request.confirm_overwrite;
    return answer;
  });

  text1->setText(QStringLiteral("typed.wir"));
  harness.Click("BrowseButton");
  EXPECT_EQ(text1->text(), QStringLiteral("typed.wir"));
  // OutputName follows a pick, not typing, so it is still empty although the text box has a name.
  EXPECT_EQ(harness.window.OutputName(), QString());
  EXPECT_TRUE(confirm);

  answer = QStringLiteral("/tmp/boards/picked.wir");
  harness.Click("BrowseButton");
  EXPECT_EQ(text1->text(), QStringLiteral("/tmp/boards/picked.wir"));
  EXPECT_EQ(harness.window.OutputName(), QStringLiteral("/tmp/boards/picked.wir"));
  EXPECT_TRUE(harness.runs.empty());

  // What counts at OK is the text box: an edit made after the pick wins over the picked name.
  text1->setText(QStringLiteral("/tmp/boards/edited.wir"));
  harness.Click("MakeNetlist");
  EXPECT_EQ(harness.runs, std::vector<std::string>{"/tmp/boards/edited.wir"});
}

TEST(Form1WindowTest, CancelAndCloseBoxEndWithoutARun) {
  for (bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "Cancel");
    Harness harness(kDravelnetForm);
    harness.window.show();
    // A name is present, so the missing run is due to the way of closing and not to an empty box.
    harness.Find<QLineEdit>("Text1")->setText(QStringLiteral("out.net"));
    if (close_box) {
      harness.window.close();
    } else {
      harness.Click("CancelButton");
    }
    EXPECT_TRUE(harness.runs.empty());
    // Exactly one end with status 0: hiding and closing the window must not report a second time.
    EXPECT_EQ(harness.ends, std::vector<int>{0});
    EXPECT_FALSE(harness.window.isVisible());
  }
}

/// What a closing box showed, read while it was up.
std::string DescribeBox(QMessageBox* box) {
  // The count covers every button, while standardButtons() leaves out the one that opens the
  // details. A box with a log therefore reads "buttons 2 Ok", one without it "buttons 1 Ok".
  std::ostringstream out;
  out << '"' << box->windowTitle().toStdString() << "\" \"" << box->text().toStdString()
      << "\" icon " << box->icon() << " buttons " << box->buttons().size()
      << (box->standardButtons() == QMessageBox::Ok ? " Ok" : " not-Ok")
      << (box->isModal() ? " modal" : " modeless");
  return out.str();
}

TEST(Form1WindowTest, ShowMessageIsAModalBoxWithTheProgramTitle) {
  Harness harness(kCorvaneForm);
  std::string seen;
  // Armed first, because ShowMessage does not return until the box is closed.
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    seen = DescribeBox(box) + " [" + box->detailedText().toStdString() + "]";
    box->button(QMessageBox::Ok)->click();
  });
  harness.window.ShowMessage("Some <b>text</b>");
  EXPECT_EQ(seen, "\"Corvane\" \"Some <b>text</b>\" icon 0 buttons 1 Ok modal []");

  // The session log goes into the details as it is, markup and all.
  harness.log = "WARNING: <b>one</b>\nERROR: two\n";
  // The earlier WhenShown stopped after its one box, so the second box needs its own.
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    seen = DescribeBox(box) + " [" + box->detailedText().toStdString() + "]";
    box->button(QMessageBox::Ok)->click();
  });
  harness.window.ShowMessage("Some text");
  EXPECT_EQ(seen, "\"Corvane\" \"Some text\" icon 0 buttons 2 Ok modal "
                  "[WARNING: <b>one</b>\nERROR: two\n]");
}

// The real run: the box it shows follows only the severity status, which never falls, so the
// statuses go in rising order. Started from a desktop entry or from KiCad nobody sees standard
// error, so the box carries the run's session log as its details; a run whose log is empty
// shows none. Every box that comes up is read and closed, so a box too many fails the test
// instead of blocking it.
TEST(Form1WindowTest, TheRunShowsTheClosingBoxOfItsSeverity) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString output = QDir(folder.path()).filePath(QStringLiteral("out.net"));
  // Names a design that does not exist, to make the run fail while reading its input.
  const std::string missing =
      QDir(folder.path()).filePath(QStringLiteral("missing.net")).toStdString();
  const std::string errors_box =
      "\"dravelnet\" \"Netlister reported errors -- check Session Log\" icon 0 ";
  // OK is still the one answer; the other button only opens the details.
  const std::string details_buttons = "buttons 2 Ok modal [OK role " +
                                      std::to_string(QMessageBox::AcceptRole) +
                                      "][Show Details... role " +
                                      std::to_string(QMessageBox::ActionRole) + "]\n";

  struct Case {
    const char* raise;
    std::string design;
    std::string expected;
  };
  // The status left by one row carries into the next: none, then W, then E. That is why the fourth
  // row, whose own run logs only a warning, still expects the errors box.
  const Case cases[] = {
      {nullptr, FORM1_EXAMPLE_DESIGN, ""},
      {"W", FORM1_EXAMPLE_DESIGN,
       "\"dravelnet\" \"Netlister reported warnings -- check Session Log\" icon 0 buttons 1 "
       "Ok modal\n"},
      {"E", FORM1_EXAMPLE_DESIGN, errors_box + "buttons 1 Ok modal\n"},
      // The details are this run's log alone, whatever the box.
      {nullptr, FORM1_WARNING_DESIGN,
       errors_box + details_buttons + "WARNING: Part 'J9' is not in the component list\n"},
      {nullptr, missing,
       errors_box + details_buttons + "ERROR: " + missing +
           ": cannot read: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raise == nullptr ? "none" : c.raise) + " " + c.design);
    // Raises the status ahead of the run without writing to its log, so the W and E rows expect a
    // box with no details.
    if (c.raise != nullptr) ReportSeverity(99, c.raise);
    SetCommandLine(std::vector<std::string>{c.design});
    std::string seen;
    // A repeating timer instead of WhenShown, which serves one window and fails if none appears,
    // while the first row expects no box. It is declared after seen, so it is gone before the
    // string its handler writes to.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
          seen += DescribeBox(box);
          if (!box->detailedText().isEmpty()) {
            seen += " ";
            for (QAbstractButton* button : box->buttons()) {
              seen += "[" + button->text().toStdString() + " role " +
                      std::to_string(box->buttonRole(button)) + "]";
            }
          }
          seen += "\n" + box->detailedText().toStdString();
          box->button(QMessageBox::Ok)->click();
        }
      }
    });
    closer.start(10);
    // The end callback does nothing, so the test process carries on to the next row after the run.
    Form1Window window(kDravelnetForm, MakeNetlistRun, [](int) {});
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(output);
    // Returns only when the run is over and its boxes are closed, so seen is complete here.
    window.findChild<QPushButton*>(QStringLiteral("MakeNetlist"))->click();
    EXPECT_EQ(seen, c.expected);
    EXPECT_TRUE(QFile::exists(output));
  }
}

// Started from the desktop without a design, the program asks for one. The dialog opens an
// existing file, KiCad netlists first; a name that is not there is told and asked again, and a
// name the user chose comes back whole, whatever it holds.
TEST(DesktopStartTest, TheOpenDialogAsksForAnExistingKiCadNetlist) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString design = QDir(folder.path()).filePath(QStringLiteral("плата №1.xml"));
  {
    QFile file(design);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString missing = QDir(folder.path()).filePath(QStringLiteral("missing.net"));

  std::string seen;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    std::ostringstream out;
    out << '"' << dialog->windowTitle().toStdString() << "\" "
        << (dialog->acceptMode() == QFileDialog::AcceptOpen ? "open" : "save") << ' '
        << (dialog->fileMode() == QFileDialog::ExistingFile ? "existing-file" : "other-mode")
        << (dialog->isModal() ? " modal" : " modeless") << " [";
    for (const QString& filter : dialog->nameFilters()) out << filter.toStdString() << ';';
    out << "] selected [" << dialog->selectedNameFilter().toStdString() << "]\n";
    const QString png = QStringLiteral(FORM1_SCREENSHOT_DIR "/open-design.png");
    EXPECT_TRUE(dialog->grab().save(png)) << png.toStdString();
    // A name that is not there: the toolkit says so in a box of the dialog's title, and the
    // dialog stays.
    WhenShown<QMessageBox>([&out](QMessageBox* box) {
      out << "box \"" << box->windowTitle().toStdString() << "\" "
          << box->text().section(QLatin1Char('\n'), 0, 1).toStdString() << "\n";
      box->button(QMessageBox::Ok)->click();
    });
    // Typed into the name box, as a user does: selectFile leaves a box that has the focus
    // alone, and whether it has it yet depends on how soon the window became active.
    auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name_box, nullptr);
    name_box->setText(missing);
    // The dialog's own accept, as its Open button calls it.
    static_cast<QDialog*>(dialog)->accept();
    out << (dialog->isVisible() ? "still open\n" : "closed\n");
    seen = out.str();
    name_box->setText(design);
    static_cast<QDialog*>(dialog)->accept();
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the design was refused";
      dialog->reject();
    }
  });
  std::string chosen;
  EXPECT_EQ(Form1QtModuleAskForDesign(&kCorvaneForm, 0, nullptr, &chosen), 1);
  EXPECT_EQ(seen,
            "\"Open KiCad Netlist\" open existing-file modal "
            "[KiCad netlists (*.net *.xml);All files (*);] selected [KiCad netlists (*.net *.xml)]\n"
            "box \"Open KiCad Netlist\" missing.net\nFile not found.\n"
            "still open\n");
  // The path as the file system names it, for the library to open.
  EXPECT_EQ(chosen, QFile::encodeName(design).toStdString());
}

TEST(DesktopStartTest, CancelOrTheCloseBoxAtTheOpenDialogChoosesNothing) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "Cancel");
    WhenShown<QFileDialog>([close_box](QFileDialog* dialog) {
      if (close_box) {
        dialog->close();
      } else {
        dialog->reject();
      }
    });
    std::string chosen = "untouched";
    EXPECT_EQ(Form1QtModuleAskForDesign(&kDravelnetForm, 0, nullptr, &chosen), 0);
    EXPECT_EQ(chosen, "untouched");
  }
}

// A failure before the window: a modal box with the error icon and the closing boxes' title,
// the text as the program printed it, markup and all, and OK its one answer.
TEST(DesktopStartTest, AFailureBeforeTheWindowIsAnErrorBox) {
  struct Case {
    const FormDefinition& form;
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {kCorvaneForm, "corvane: unknown option '--<b>'\nTry 'corvane --help' for more information.",
       "\"Corvane\" \"corvane: unknown option '--<b>'\nTry 'corvane --help' for more "
       "information.\" icon " +
           std::to_string(QMessageBox::Critical) + " buttons 1 Ok modal plain"},
      {kDravelnetForm, "ERROR: /boards/плата.net: cannot read: No such file or directory",
       "\"dravelnet\" \"ERROR: /boards/плата.net: cannot read: No such file or directory\" "
       "icon " +
           std::to_string(QMessageBox::Critical) + " buttons 1 Ok modal plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.program);
    std::string seen;
    WhenShown<QMessageBox>([&seen, &c](QMessageBox* box) {
      seen = DescribeBox(box) + (box->textFormat() == Qt::PlainText ? " plain" : " rich");
      const QString png = QStringLiteral(FORM1_SCREENSHOT_DIR "/") +
                          QString::fromUtf8(c.form.program) + QStringLiteral("-start-failure.png");
      EXPECT_TRUE(box->grab().save(png)) << png.toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(Form1QtModuleShowFailure(&c.form, 0, nullptr, c.text), 0);
    EXPECT_EQ(seen, c.expected);
  }
}

}  // namespace
