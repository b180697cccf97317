#include "Declarations.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

DialogHost* dialog_host = nullptr;

}  // namespace

bool SortNetsByName = false;
bool OmitGridArrayPinNumbers = false;

void SetDialogHost(DialogHost* host) { dialog_host = host; }

std::string SessionLogText() {
  // The length first, then the text: the log is kept whole only up to a bound of the library's.
  const int32_t length = quorbel::CopySessionLog(nullptr, 0);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int32_t copied = quorbel::CopySessionLog(text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

void RunNetlister(const char* output_name, const char* second_name) {
  // The run keeps its own copies: the caller's texts may change under a hook.
  const std::string output(output_name != nullptr ? output_name : "");
  const std::optional<std::string> second =
      second_name != nullptr ? std::optional<std::string>(second_name) : std::nullopt;
  const std::string command_line = CommandLineText();
  const int32_t window_handle = dialog_host != nullptr ? dialog_host->WindowHandle() : 0;

  if (quorbel::InitNetDLL(command_line.c_str(), output.c_str(),
                          second ? second->c_str() : nullptr, window_handle) == 0) {
    WalkNetlist(kFormatHooks);
    // A failed cleanup means the output file was not written; the library has logged why.
    if (quorbel::NetDLLCleanup() != 0) ReportSeverity(99, "E");
  } else {
    // The session never opened (bad command line, unreadable design, no output file); the
    // library has logged why, and the user must learn of it.
    ReportSeverity(99, "E");
  }
  if (quorbel::InsertFileInPM(output.c_str()) != 0) ReportSeverity(99, "E");
  // The library logs problems of its own (a part outside the component list, a project list
  // it cannot write); each of them counts as the program's own warnings and errors do.
  switch (quorbel::GetLogSeverity()) {
    case 'E': ReportSeverity(99, "E"); break;
    case 'W': ReportSeverity(99, "W"); break;
    default: break;
  }

  if (dialog_host == nullptr) return;
  if (SeverityStatus() == "E") {
    dialog_host->ShowMessage("Netlister reported errors -- check Session Log");
  } else if (SeverityStatus() == "W") {
    dialog_host->ShowMessage("Netlister reported warnings -- check Session Log");
  }
}
