#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "CommonDialog1.h"
#include "Declarations.h"
#include "Form1.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

/// Form1 as a Qt window: the fixed-size dialog of one program, its Browse, OK and Cancel
/// commands, and the closing box of the run it starts.
class Form1Window : public QWidget, public DialogHost {
 public:
  /// The run side of OK: takes the form and the output file name, gives the exit status.
  using RunSide = std::function<int(const FormDefinition&, const std::string&)>;
  /// Ends the program with an exit status.
  using EndSide = std::function<void(int)>;
  /// The session log that a closing box shows in its details.
  using LogSide = std::function<std::string()>;

  /// The window for `form`; `run`, `end` and `log` default to the real run, to leaving the
  /// application's event loop and to the run's session log.
  explicit Form1Window(const FormDefinition& form, RunSide run = MakeNetlistRun,
                       EndSide end = EndSide(), LogSide log = SessionLogText);
  ~Form1Window() override;

  /// The save dialog that Browse shows.
  CommonDialog1& SaveDialog() { return common_dialog1_; }

  /// The dialog's own output file name.
  const QString& OutputName() const { return output_name_; }

  int32_t WindowHandle() override;
  void ShowMessage(const char* text) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BrowseButtonClick();
  void MakeNetlistClick();
  void CancelButtonClick();
  void End(int status);

  const FormDefinition& form_;
  RunSide run_;
  EndSide end_;
  LogSide log_;
  CommonDialog1 common_dialog1_;
  QString output_name_;
  QLineEdit* text1_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QCheckBox* check2_ = nullptr;
  bool ended_ = false;
};

/// Asks for the design with the platform's open-file dialog, KiCad netlists first: the chosen
/// file's path, or nothing when the user cancelled.
std::optional<QString> AskForDesign();

/// Shows a failure before the dialog (a usage error, a design that cannot be opened) in a
/// modal error box with the closing boxes' title; returns once the user closed it.
void ShowStartFailure(const FormDefinition& form, const QString& text);

/// The module's entries, as the program finds them by name (Form1.h has their types).
extern "C" int Form1QtModuleMain(const FormDefinition* form, int argc, char** argv);
extern "C" int Form1QtModuleAskForDesign(const FormDefinition* form, int argc, char** argv,
                                         std::string* design);
extern "C" int Form1QtModuleShowFailure(const FormDefinition* form, int argc, char** argv,
                                        const char* text);
