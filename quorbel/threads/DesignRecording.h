#pragma once

#include <cstddef>
#include <string_view>

#include "DesignSink.h"
#include "PageMemory.h"

namespace quorbel {

/// Keeps the calls a reader makes, texts included, in one buffer, so that a part of a netlist can
/// be read on one thread and handed to the builder on another, in file order.
class DesignRecording final : public DesignSink {
 public:
  void AddSheet(const SheetRecord& sheet) override;
  void AddComponent(const ComponentRecord& component) override;
  void BeginLibPart(std::string_view lib, std::string_view part) override;
  void AddLibPartAlias(std::string_view alias) override;
  void AddLibPin(std::string_view number, std::string_view name, std::string_view type) override;
  void BeginNet(int64_t code, std::string_view name) override;
  void AddNode(const NodeRecord& node) override;
  void AddNodes(const NodeRecord* nodes, size_t count) override;

  /// Makes the calls kept, in the order they came, on `sink`; a run of nodes goes as one AddNodes.
  void ReplayInto(DesignSink& sink) const;

  bool empty() const { return size_ == 0; }
  /// Bytes the calls kept take.
  size_t size() const { return size_; }
  /// The bytes of calls it has room for.
  size_t capacity() const { return buffer_.capacity(); }
  /// Forgets the calls kept, keeping the memory for the next.
  void Clear() { size_ = 0; }

  /// Makes room for `bytes` of calls in one step, where the caller knows about how many will
  /// come: each step of growing remaps the memory under the address space's lock.
  void Reserve(size_t bytes);

  DesignRecording() = default;
  DesignRecording(const DesignRecording&) = delete;
  DesignRecording& operator=(const DesignRecording&) = delete;

 private:
  enum class Call : char;
  void Put(Call call);
  void Put(std::string_view text);
  void Append(const void* bytes, size_t count);
  // Out of line, so that Append, which every text goes through, stays small enough to inline.
  [[gnu::noinline]] void Grow(size_t count);

  // Mapped memory rather than the heap: a recording lives on another thread than the one that
  // made it, and goes back to the system whole once it is replayed.
  MappedBuffer buffer_;
  size_t size_ = 0;
};

}  // namespace quorbel
