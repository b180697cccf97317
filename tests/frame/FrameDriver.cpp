// A program built like corvane and dravelnet, with a format module and a dialog that only
// write down what is asked of them. Its library is the recording one, found by the real loader.
//
// Environment: FRAME_FORM=dravelnet takes dravelnet's form (else corvane's); FRAME_RUN=NAME
// skips the dialog, as if OK had been pressed with NAME on a window whose handle is 4711;
// without it the program runs as the real ones do. FRAME_SCRIPT: see FrameScript.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Console.h"
#include "CorvaneForm.h"
#include "Declarations.h"
#include "DravelnetForm.h"
#include "Form1.h"
#include "FrameScript.h"

namespace {

void Hook(const char* name) { std::printf("%s\n", name); }

void BeginNetlist() {
  std::printf("BeginNetlist sort=%d omit=%d\n", SortNetsByName ? 1 : 0,
              OmitGridArrayPinNumbers ? 1 : 0);
}
void AfterHeader() {
  Hook("AfterHeader");
  for (const auto& [code, level] : ReadFrameScript().reports) {
    ReportSeverity(static_cast<int16_t>(code), level.c_str());
    std::printf("ReportSeverity(%d, \"%s\") -> \"%s\"\n", code, level.c_str(),
                SeverityStatus().c_str());
  }
}
void BeginNet() { Hook("BeginNet"); }
void NetPin() { Hook("NetPin"); }
void EndNet() { Hook("EndNet"); }
void EndNetlist() { Hook("EndNetlist"); }

class RecordingHost : public DialogHost {
 public:
  explicit RecordingHost(const FormDefinition& form) : form_(form) {}
  int32_t WindowHandle() override { return 4711; }
  void ShowMessage(const char* text) override { std::printf("box %s: %s\n", form_.title, text); }

 private:
  const FormDefinition& form_;
};

}  // namespace

const FormatHooks kFormatHooks = {BeginNetlist, AfterHeader, BeginNet, NetPin, EndNet,
                                  EndNetlist};

int main(int argc, char** argv) {
  const char* form_name = std::getenv("FRAME_FORM");
  const FormDefinition& form =
      form_name != nullptr && std::strcmp(form_name, "dravelnet") == 0 ? kDravelnetForm
                                                                       : kCorvaneForm;
  const char* run_name = std::getenv("FRAME_RUN");
  if (run_name == nullptr) return Form1Main(argc, argv, form);

  // As the programs' own start does: binary streams, so that a line ends in LF on Windows too.
  platform::PrepareStandardStreams();
  SetCommandLine(argc, argv);
  RecordingHost host(form);
  SetDialogHost(&host);
  const int status = MakeNetlistRun(form, run_name);
  SetDialogHost(nullptr);
  std::printf("exit %d\n", status);
  return status;
}
