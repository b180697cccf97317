#include "NetlistStream.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "Cores.h"

namespace quorbel {

namespace {

std::atomic<NetlistStream::Writer> writer_chosen{NetlistStream::Writer::kWhereCoresAllow};

}  // namespace

NetlistStream::NetlistStream() = default;

NetlistStream::~NetlistStream() { Abandon(); }

void NetlistStream::AllowNamelessForTesting(bool allowed) {
  platform::DurableReplace::AllowNamelessForTesting(allowed);
}

void NetlistStream::UseWriterForTesting(Writer writer) { writer_chosen = writer; }

bool NetlistStream::Create(const std::string& output, std::string& error) {
  Abandon();
  errno_ = 0;
  if (!(output == kStandardStream ? output_.CreateForStandardOutput(error)
                                  : output_.Create(output, error))) {
    return false;
  }
  // Not cleared: every byte is written before it is sent.
  if (!buffer_) buffer_.reset(new char[kBlockSize]);
  block_ = buffer_.get();
  used_ = 0;
  return true;
}

void NetlistStream::WriteSlow(std::string_view text) {
  if (!output_.is_open()) return;
  // A text longer than the room left fills the block, and the blocks after it, in turn.
  while (text.size() > kBlockSize - used_) {
    const size_t room = kBlockSize - used_;
    std::memcpy(block_ + used_, text.data(), room);
    used_ = kBlockSize;
    text.remove_prefix(room);
    SendBlock(true);
  }
  std::memcpy(block_ + used_, text.data(), text.size());
  used_ += text.size();
}

bool NetlistStream::WantsWriter() const {
  switch (writer_chosen.load()) {
    case Writer::kCaller: return false;
    case Writer::kThread: return true;
    case Writer::kWhereCoresAllow: break;
  }
  // A device or a pipe is written the plain way, so that its blocks keep their order with the
  // session log's lines, which may share it.
  return !output_.in_place() && UsableCores() >= 2;
}

void NetlistStream::SendBlock(bool full) {
  if (full && writer_ == nullptr && WantsWriter()) {
    try {
      writer_ = std::make_unique<BlockWriter>(output_.descriptor(), kBlockSize, kRingBlocks);
    } catch (const std::system_error&) {
      // No thread to be had: the caller writes, as on one core.
    } catch (const std::bad_alloc&) {
    }
  }
  if (writer_ != nullptr) {
    if (block_ == buffer_.get()) {
      // The first block was filled before the thread started.
      char* next = writer_->Take();
      std::memcpy(next, block_, used_);
      block_ = next;
    }
    writer_->Hand(used_);
    if (errno_ == 0) errno_ = writer_->error();
    block_ = writer_->Take();
  } else {
    if (output_.in_place() && before_direct_block_) before_direct_block_();
    if (errno_ == 0) errno_ = WriteBlock(output_.descriptor(), block_, used_);
  }
  used_ = 0;
}

bool NetlistStream::Finish(std::string& error) {
  if (!output_.is_open()) {
    error = std::strerror(EBADF);
    return false;
  }
  SendBlock(false);
  if (writer_ != nullptr) {
    const int written = writer_->Drain();
    if (errno_ == 0) errno_ = written;
    writer_.reset();
    block_ = buffer_.get();
  }
  used_ = kBlockSize;
  errno_ = output_.Finish(errno_);
  if (errno_ == 0) return true;
  error = std::strerror(errno_);
  Abandon();
  return false;
}

void NetlistStream::Abandon() noexcept {
  writer_.reset();  // before the file goes; blocks not yet written are dropped with it
  block_ = buffer_.get();
  output_.Abandon();
  used_ = kBlockSize;
}

}  // namespace quorbel
