#include "SessionLog.h"

#include <algorithm>
#include <cstring>

#include "CrashFlush.h"
#include "FileAppend.h"
#include "FileReading.h"
#include "FileWriting.h"

namespace quorbel {

namespace {

static_assert(std::atomic<size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<SessionLog*>::is_always_lock_free,
              "the crash flush may only touch lock-free atomics");

// A log that cannot be written must not stop the netlist: its failures are dropped.
void WriteAll(int fd, const char* data, size_t size) noexcept {
  platform::WriteAllAsItIs(fd, data, size);
}

// The log whose lines the crash flush puts out: the library has one session, and tests make
// one after another.
std::atomic<SessionLog*> latest_log{nullptr};

}  // namespace

SessionLog::SessionLog(int console)
    : block_(std::make_unique<char[]>(kBlockSize)), console_(console) {
  latest_log.store(this);
  platform::InstallCrashFlush(&SessionLog::FlushForFatalSignal);
}

SessionLog::~SessionLog() {
  Close();
  SessionLog* self = this;
  latest_log.compare_exchange_strong(self, nullptr);
}

bool SessionLog::OpenFile(const std::string& path, std::string& error,
                          std::string_view heading) {
  const int fd = platform::OpenToAppend(path);
  if (fd < 0) {
    error = platform::LastFailure();
    return false;
  }
  Flush();  // the lines before belong to standard error alone
  if (!heading.empty()) {
    // In one write, so that runs appending to one log at the same time keep it whole.
    std::string line(heading);
    line += '\n';
    WriteAll(fd, line.data(), line.size());
  }
  const int previous = file_.exchange(fd);
  if (previous >= 0) platform::CloseFile(previous);
  return true;
}

void SessionLog::Write(std::string_view text) {
  // An empty text may be a view of no data at all (the symbol of a part without a value), and
  // copying nothing from a null pointer is undefined.
  if (text.empty()) return;
  NoteLineStart(text);
  Keep(text);
  Append(text.data(), text.size());
}

void SessionLog::EndLine() {
  Keep("\n");
  const bool error = LineEnded();
  Append("\n", 1);
  MarkReady();
  // A line that went out in parts is finished at once, so that the streams never stay inside
  // a line.
  if (error || line_sent_in_parts_) Flush();
  line_sent_in_parts_ = false;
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
  if (used_ > ready_ || line_sent_in_parts_) {
    Append("\n", 1);
    MarkReady();
  }
  line_sent_in_parts_ = false;
  Flush();
  Emit(text, std::strlen(text));
  Emit("\n", 1);
}

void SessionLog::Flush() noexcept {
  if (ready_ == kTaken) return;
  const size_t ready = ready_.exchange(kTaken, std::memory_order_acquire);
  if (ready == kTaken) return;  // a signal handler took the lines; the process is ending
  Emit(block_.get(), ready);
  std::memmove(block_.get(), block_.get() + ready, used_ - ready);
  used_ -= ready;
  ready_.store(0, std::memory_order_release);
}

void SessionLog::FlushForFatalSignal() noexcept {
  SessionLog* log = latest_log.load(std::memory_order_acquire);
  if (log == nullptr) return;
  const size_t ready = log->ready_.exchange(kTaken, std::memory_order_acquire);
  if (ready == kTaken) return;  // a flush is writing them, or another handler took them
  log->Emit(log->block_.get(), ready);
}

void SessionLog::Close() {
  if (used_ > ready_ || line_sent_in_parts_) EndLine();
  Flush();
  const int file = file_.exchange(-1);
  if (file >= 0) platform::CloseFile(file);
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

void SessionLog::Append(const char* data, size_t size) noexcept {
  if (size > kBlockSize - used_) {
    Flush();
    if (ready_ == kTaken) return;  // the process is ending
    if (size > kBlockSize - used_) {
      // The current line alone outgrows the block: it goes out in parts as it comes, so that a
      // line that never ends holds no memory without bound.
      SendCurrentLine();
      if (size > kBlockSize) {
        Emit(data, size);
        return;
      }
    }
  }
  std::memcpy(block_.get() + used_, data, size);
  used_ += size;
}

void SessionLog::SendCurrentLine() noexcept {
  Emit(block_.get(), used_);
  used_ = 0;
  line_sent_in_parts_ = true;
}

void SessionLog::MarkReady() noexcept {
  size_t expected = ready_.load(std::memory_order_relaxed);
  // Fails only when a signal handler took the lines: then the process is ending.
  if (expected != kTaken) ready_.compare_exchange_strong(expected, used_, std::memory_order_release);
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

bool SessionLog::LineEnded() {
  const std::string_view lead(lead_, lead_size_);
  const bool error = lead.starts_with("ERROR: ");
  if (error) {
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
  return error;
}

void SessionLog::Emit(const char* data, size_t size) noexcept {
  if (size == 0) return;
  if (console_ >= 0) WriteAll(console_, data, size);
  const int file = file_.load(std::memory_order_relaxed);
  if (file >= 0) WriteAll(file, data, size);
}

}  // namespace quorbel
