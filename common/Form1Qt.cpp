#include "Form1Qt.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

int Pixels(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

QRect PixelRect(const ControlDefinition& control) {
  return QRect(Pixels(control.left), Pixels(control.top), Pixels(control.width),
               Pixels(control.height));
}

}  // namespace

Form1Window::Form1Window(const FormDefinition& form, RunSide run, EndSide end, LogSide log)
    : QWidget(nullptr,
              // A dialog frame with the close box only. As a tool window it gets no task-bar
              // button on the platforms that keep tool windows out of the task bar.
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form_(form),
      run_(std::move(run)),
      end_(end ? std::move(end) : EndSide([](int status) { QCoreApplication::exit(status); })),
      log_(std::move(log)),
      common_dialog1_(this) {
  setWindowTitle(QString::fromUtf8(form.caption));
  setFixedSize(Pixels(form.client_width), Pixels(form.client_height));

  std::vector<const ControlDefinition*> in_tab_order;
  QLabel* label1 = nullptr;
  for (int i = 0; i < form.control_count; ++i) {
    const ControlDefinition& control = form.controls[i];
    const QString name = QString::fromUtf8(control.name);
    const QString caption = QString::fromUtf8(control.caption);
    QWidget* widget = nullptr;
    switch (control.kind) {
      case ControlKind::kLabel:
        widget = label1 = new QLabel(caption, this);
        break;
      case ControlKind::kTextBox:
        widget = text1_ = new QLineEdit(this);
        break;
      case ControlKind::kButton: {
        auto* button = new QPushButton(caption, this);
        // Neither Enter nor Escape may press a button: none is default or auto-default.
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        if (name == QLatin1String("BrowseButton")) {
          connect(button, &QPushButton::clicked, this, [this] { BrowseButtonClick(); });
        } else if (name == QLatin1String("MakeNetlist")) {
          connect(button, &QPushButton::clicked, this, [this] { MakeNetlistClick(); });
        } else if (name == QLatin1String("CancelButton")) {
          connect(button, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
        }
        break;
      }
      case ControlKind::kCheckBox: {
        auto* box = new QCheckBox(caption, this);
        widget = box;
        // The boxes show the run options as the command line set them; clear at start
        // otherwise.
        if (name == QLatin1String("Check1")) {
          check1_ = box;
          box->setChecked(SortNetsByName);
        }
        if (name == QLatin1String("Check2")) {
          check2_ = box;
          box->setChecked(OmitGridArrayPinNumbers);
        }
        break;
      }
    }
    widget->setObjectName(name);
    QRect rect = PixelRect(control);
    // The places were chosen for a narrower font than this platform's; a left-aligned caption
    // that no longer fits grows to the right rather than being cut off.
    if (control.kind == ControlKind::kLabel || control.kind == ControlKind::kCheckBox) {
      rect.setWidth(
          std::max(rect.width(), std::min(widget->sizeHint().width(), width() - rect.left())));
    }
    widget->setGeometry(rect);
    if (control.kind != ControlKind::kLabel) in_tab_order.push_back(&control);
  }
  // The label's access key takes the focus to the text box it names.
  if (label1 != nullptr && text1_ != nullptr) label1->setBuddy(text1_);

  std::stable_sort(in_tab_order.begin(), in_tab_order.end(),
                   [](const ControlDefinition* a, const ControlDefinition* b) {
                     return a->tab_order < b->tab_order;
                   });
  for (std::size_t i = 1; i < in_tab_order.size(); ++i) {
    QWidget::setTabOrder(findChild<QWidget*>(QString::fromUtf8(in_tab_order[i - 1]->name)),
                         findChild<QWidget*>(QString::fromUtf8(in_tab_order[i]->name)));
  }
  if (!in_tab_order.empty()) {
    findChild<QWidget*>(QString::fromUtf8(in_tab_order.front()->name))->setFocus();
  }
}

Form1Window::~Form1Window() = default;

void Form1Window::BrowseButtonClick() {
  common_dialog1_.SetCancelError(true);
  // Whatever fails from here on, a cancel above all, ends the command without a word and
  // keeps the name and the text box as they were.
  try {
    common_dialog1_.SetFlags(common_dialog1_.Flags() | CommonDialog1::kOverwritePrompt);
    common_dialog1_.ShowSave();
    output_name_ = common_dialog1_.FileName();
    text1_->setText(output_name_);
  } catch (const std::exception&) {
  }
}

void Form1Window::MakeNetlistClick() {
  if (form_.takes_run_options) {
    SortNetsByName = check1_ != nullptr && check1_->isChecked();
    OmitGridArrayPinNumbers = check2_ != nullptr && check2_->isChecked();
  }
  output_name_ = text1_->text();
  if (output_name_.isEmpty()) return;
  // The window is hidden, not destroyed: the run still needs its handle.
  hide();
  SetDialogHost(this);
  const int status = run_(form_, QFile::encodeName(output_name_).toStdString());
  SetDialogHost(nullptr);
  End(status);
}

void Form1Window::CancelButtonClick() { close(); }

void Form1Window::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  End(0);
}

void Form1Window::End(int status) {
  if (ended_) return;
  ended_ = true;
  end_(status);
}

int32_t Form1Window::WindowHandle() {
  // Native handles of this platform fit in 32 bits; the library takes them as such.
  return static_cast<int32_t>(static_cast<uint32_t>(winId()));
}

void Form1Window::ShowMessage(const char* text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(form_.title), QString::fromUtf8(text),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  // Started from a desktop entry or from KiCad, standard error goes nowhere: the box carries
  // the session log that its text points to.
  if (log_) box.setDetailedText(QString::fromUtf8(log_()));
  box.exec();
}

namespace {

const FormDefinition* starting_form = nullptr;
QtMessageHandler toolkit_handler = nullptr;

// The toolkit ends the process with an abort when it cannot reach the display it was told
// of; a program the user started says why in one line and ends instead.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr,
                 "%s: cannot show the dialog: %s\n"
                 "%s: with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset it asks on the "
                 "terminal\n",
                 starting_form->program, qPrintable(text.section(QLatin1Char('\n'), 0, 0)),
                 starting_form->program);
    std::fflush(stderr);
    std::_Exit(2);
  }
  if (toolkit_handler != nullptr) toolkit_handler(type, context, text);
}

// The application of one entry's windows, made where none runs yet (the module's tests run
// their own) and gone when the entry returns: the open-file dialog, an error box and the
// dialog may follow one another in one process, and the toolkit's threads must have ended
// before the process does.
class EntryApplication {
 public:
  EntryApplication(const FormDefinition& form, int argc, char** argv) {
    if (QCoreApplication::instance() != nullptr) return;
    // The arguments belong to the library and are handed to it unread, so Qt sees only the
    // program's name and cannot take an argument such as -display for itself. The toolkit
    // keeps the count and the words for as long as the application lives.
    program_name_ = argc > 0 && argv[0] != nullptr ? argv[0] : form.program;
    words_[0] = program_name_.data();
    starting_form = &form;
    toolkit_handler = qInstallMessageHandler(StartupMessage);
    application_.emplace(count_, words_.data());
    qInstallMessageHandler(toolkit_handler);
    QApplication::setApplicationName(QString::fromUtf8(form.program));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(form.program));
    // The program ends when Form1 says so, not when a closing box is the last window to
    // close.
    QApplication::setQuitOnLastWindowClosed(false);
  }
  EntryApplication(const EntryApplication&) = delete;
  EntryApplication& operator=(const EntryApplication&) = delete;

 private:
  std::string program_name_;
  int count_ = 1;
  std::array<char*, 2> words_ = {nullptr, nullptr};
  std::optional<QApplication> application_;
};

// An entry's body, with no C++ exception leaving it: what it gives, else 2 with the reason on
// standard error.
template <class Body>
int Guarded(const FormDefinition* form, Body body) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: cannot show the dialog: %s\n", form->program, error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: cannot show the dialog\n", form->program);
  }
  std::fflush(stderr);
  return 2;
}

}  // namespace

std::optional<QString> AskForDesign() {
  QFileDialog dialog(nullptr, QStringLiteral("Open KiCad Netlist"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The programs read a file that is there; the dialog says so before it closes.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(
      {QStringLiteral("KiCad netlists (*.net *.xml)"), QStringLiteral("All files (*)")});
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

void ShowStartFailure(const FormDefinition& form, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(form.title), text, QMessageBox::Ok);
  // File names are shown as they are, whatever they hold.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

int RunQtForm1(const FormDefinition& form, int argc, char** argv) {
  const EntryApplication application(form, argc, argv);
  Form1Window window(form);
  window.show();
  return QApplication::exec();
}

// The program reaches the windows through these names when it loads the module; the program
// itself provides the run, the dialog host and the run options the window sets.
extern "C" __attribute__((visibility("default"))) int Form1QtModuleMain(const FormDefinition* form,
                                                                         int argc, char** argv) {
  return Guarded(form, [&] { return RunQtForm1(*form, argc, argv); });
}

extern "C" __attribute__((visibility("default"))) int Form1QtModuleAskForDesign(
    const FormDefinition* form, int argc, char** argv, std::string* design) {
  return Guarded(form, [&] {
    const EntryApplication application(*form, argc, argv);
    const std::optional<QString> chosen = AskForDesign();
    if (!chosen) return 0;
    *design = QFile::encodeName(*chosen).toStdString();
    return 1;
  });
}

extern "C" __attribute__((visibility("default"))) int Form1QtModuleShowFailure(
    const FormDefinition* form, int argc, char** argv, const char* text) {
  return Guarded(form, [&] {
    const EntryApplication application(*form, argc, argv);
    ShowStartFailure(*form, QString::fromUtf8(text));
    return 0;
  });
}
