#include "SessionLog.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace quorbel {

namespace {

// A line that never ends must not hold memory without bound; past this it goes out in parts.
constexpr size_t kMaxPending = 64 * 1024;

void WriteAll(int fd, const char* data, size_t size) noexcept {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return;  // a log that cannot be written must not stop the netlist
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
}

}  // namespace

SessionLog::SessionLog(int console) : console_(console) { pending_.reserve(1024); }

SessionLog::~SessionLog() { Close(); }

bool SessionLog::OpenFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = strerror(errno);
    return false;
  }
  if (file_ >= 0) ::close(file_);
  file_ = fd;
  return true;
}

void SessionLog::Write(std::string_view text) {
  NoteLineStart(text);
  Keep(text);
  if (pending_.size() + text.size() > kMaxPending) {
    Emit(pending_);
    pending_.clear();
    if (text.size() > kMaxPending) {
      Emit(text);
      return;
    }
  }
  pending_.append(text);
}

void SessionLog::EndLine() {
  Keep("\n");
  LineEnded();
  pending_ += '\n';
  Emit(pending_);
  pending_.clear();
}

void SessionLog::Line(std::string_view text) {
  Write(text);
  EndLine();
}

void SessionLog::EmergencyLine(const char* text) noexcept {
  // Nothing here may allocate, so the line is not kept; it still makes the run one with errors.
  worst_ = 'E';
  lead_size_ = 0;
  if (keeping_) kept_.resize(kept_line_start_);  // a shrink, which never allocates
  if (!pending_.empty()) {
    Emit(pending_);
    Emit("\n");
    pending_.clear();
  }
  Emit(text);
  Emit("\n");
}

void SessionLog::Close() {
  if (!pending_.empty()) EndLine();
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
}

void SessionLog::BeginRun() {
  lead_size_ = 0;
  worst_ = 0;
  kept_.clear();
  kept_line_start_ = 0;
  keeping_ = true;
  left_out_ = 0;
}

std::string SessionLog::KeptText() const {
  std::string text = kept_;
  if (left_out_ > 0) {
    text += "(" + std::to_string(left_out_) + (left_out_ == 1 ? " more line" : " more lines") +
            " of this run not shown here)\n";
  }
  return text;
}

void SessionLog::NoteLineStart(std::string_view text) {
  // Only the first bytes of a line decide what it reports, and a format may write a line in
  // pieces of any size.
  const size_t taken = std::min(text.size(), kLeadLength - lead_size_);
  std::memcpy(lead_ + lead_size_, text.data(), taken);
  lead_size_ += taken;
}

void SessionLog::Keep(std::string_view text) {
  if (!keeping_) return;
  if (kept_.size() + text.size() > kKeptText) {
    kept_.resize(kept_line_start_);
    keeping_ = false;
    return;
  }
  kept_.append(text);
}

void SessionLog::LineEnded() {
  const std::string_view lead(lead_, lead_size_);
  if (lead.starts_with("ERROR: ")) {
    worst_ = 'E';
  } else if (lead.starts_with("WARNING: ") && worst_ != 'E') {
    worst_ = 'W';
  }
  lead_size_ = 0;
  if (keeping_) {
    kept_line_start_ = kept_.size();
  } else {
    ++left_out_;
  }
}

void SessionLog::Emit(std::string_view text) noexcept {
  if (console_ >= 0) WriteAll(console_, text.data(), text.size());
  if (file_ >= 0) WriteAll(file_, text.data(), text.size());
}

}  // namespace quorbel
