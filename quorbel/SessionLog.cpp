/*
 * Text gathers in one pending buffer until a line end, the size limit or Close sends it through
 * Emit to the console and the file, whichever are open. Both get the same bytes, and write
 * failures are dropped.
 */
#include "SessionLog.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace quorbel {

namespace {

// A line that never ends must not hold memory without bound; past this it goes out in parts.
constexpr size_t kMaxPending = 64 * 1024;

void WriteAll(int fd, const char* data, size_t size) noexcept {
  while (size > 0) {
    // write may take only part of the bytes, so the loop goes on from where it stopped.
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
  // The old file is closed only once the new one is open, so a failed call leaves logging as it
  // was.
  if (file_ >= 0) ::close(file_);
  file_ = fd;
  return true;
}

void SessionLog::Write(std::string_view text) {
  // With 65,000 bytes pending, 600 more would pass 65,536, so the pending part goes out first to
  // keep the order.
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
  pending_ += '\n';
  Emit(pending_);
  pending_.clear();
}

void SessionLog::Line(std::string_view text) {
  Write(text);
  EndLine();
}

void SessionLog::EmergencyLine(const char* text) noexcept {
  if (!pending_.empty()) {
    Emit(pending_);
    Emit("\n");
    pending_.clear();
  }
  Emit(text);
  Emit("\n");
}

void SessionLog::Close() {
  // Must come before the file is closed, or the last line would miss it.
  if (!pending_.empty()) EndLine();
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
}

void SessionLog::Emit(std::string_view text) noexcept {
  if (console_ >= 0) WriteAll(console_, text.data(), text.size());
  if (file_ >= 0) WriteAll(file_, text.data(), text.size());
}

}  // namespace quorbel
