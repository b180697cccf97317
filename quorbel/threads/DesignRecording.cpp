/*
 * Turns calls on a sink into a flat run of bytes and back into calls. Each recording method writes
 * a one-byte tag and then its fields through Put and Append, and ReplayInto walks the same bytes
 * with a Cursor. The bytes carry no field names, so both sides must agree on the order and width
 * of every field. Replayed texts are views into the buffer and hold only until it is overwritten,
 * resized or freed.
 */
#include "DesignRecording.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace quorbel {

enum class DesignRecording::Call : char {
  kSheet,
  kComponent,
  kLibPart,
  kAlias,
  kLibPin,
  kNet,
  kNode,
};

namespace {

// Texts of a netlist are short: a length below 255 takes one byte, any other nine.
constexpr unsigned char kLongText = 0xFF;

// Must start at a call's tag and be read field by field as written: only done() looks at the end.
// Numbers stand unaligned among the texts, hence the memcpy.
class Cursor {
 public:
  explicit Cursor(std::string_view buffer) : at_(buffer.data()), end_(at_ + buffer.size()) {}

  bool done() const { return at_ == end_; }
  char Byte() { return *at_++; }

  std::string_view Text() {
    // Without the cast, lengths from 128 up would turn negative where char is signed.
    size_t length = static_cast<unsigned char>(*at_++);
    if (length == kLongText) {
      uint64_t long_length;
      std::memcpy(&long_length, at_, sizeof long_length);
      at_ += sizeof long_length;
      length = static_cast<size_t>(long_length);
    }
    std::string_view text(at_, length);
    at_ += length;
    return text;
  }

  int64_t Number() {
    int64_t number;
    std::memcpy(&number, at_, sizeof number);
    at_ += sizeof number;
    return number;
  }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

// At least doubles the capacity, so that many small appends cost few resizes. A text beyond that
// decides the size itself: with 65536 bytes full, 200000 more ask for 265536, not 131072.
void DesignRecording::Grow(size_t count) {
  const size_t capacity = std::max(buffer_.capacity() * 2, size_t{64} * 1024);
  if (!buffer_.Resize(std::max(size_ + count, capacity))) throw std::bad_alloc();
}

// `bytes` is the total capacity wanted, not an addition to what is used; a smaller request changes
// nothing.
void DesignRecording::Reserve(size_t bytes) {
  if (buffer_.capacity() < bytes && !buffer_.Resize(bytes)) throw std::bad_alloc();
}

void DesignRecording::Append(const void* bytes, size_t count) {
  if (count == 0) return;  // an empty view may have no data at all
  // size_ never exceeds the capacity, so this subtraction cannot wrap, as size_ + count could.
  if (buffer_.capacity() - size_ < count) Grow(count);
  std::memcpy(buffer_.data() + size_, bytes, count);
  size_ += count;
}

void DesignRecording::Put(Call call) { Append(&call, 1); }

void DesignRecording::Put(std::string_view text) {
  // A text of 254 bytes takes 255 in all; one of 255 takes 264, as its length byte would read as
  // the marker.
  if (text.size() < kLongText) {
    const auto length = static_cast<unsigned char>(text.size());
    Append(&length, 1);
  } else {
    Append(&kLongText, 1);
    const uint64_t length = text.size();
    Append(&length, sizeof length);
  }
  Append(text.data(), text.size());
}

void DesignRecording::AddSheet(const SheetRecord& sheet) {
  Put(Call::kSheet);
  for (std::string_view text :
       {sheet.name, sheet.source, sheet.date, sheet.rev, sheet.title, sheet.company}) {
    Put(text);
  }
  for (std::string_view comment : sheet.comments) Put(comment);
}

void DesignRecording::AddComponent(const ComponentRecord& component) {
  Put(Call::kComponent);
  for (std::string_view text : {component.reference, component.value, component.footprint,
                                component.timestamp, component.lib, component.part}) {
    Put(text);
  }
}

void DesignRecording::BeginLibPart(std::string_view lib, std::string_view part) {
  Put(Call::kLibPart);
  Put(lib);
  Put(part);
}

void DesignRecording::AddLibPartAlias(std::string_view alias) {
  Put(Call::kAlias);
  Put(alias);
}

void DesignRecording::AddLibPin(std::string_view number, std::string_view name,
                                std::string_view type) {
  Put(Call::kLibPin);
  Put(number);
  Put(name);
  Put(type);
}

void DesignRecording::BeginNet(int64_t code, std::string_view name) {
  Put(Call::kNet);
  Append(&code, sizeof code);
  Put(name);
}

void DesignRecording::AddNode(const NodeRecord& node) {
  Put(Call::kNode);
  Put(node.reference);
  Put(node.pin);
  Put(node.pin_function);
  Put(node.pin_type);
}

// The run's length is not kept; ReplayInto forms runs anew from neighbouring nodes.
void DesignRecording::AddNodes(const NodeRecord* nodes, size_t count) {
  for (size_t k = 0; k < count; ++k) AddNode(nodes[k]);
}

void DesignRecording::ReplayInto(DesignSink& sink) const {
  Cursor cursor(std::string_view(buffer_.data(), size_));
  // Enough for the builder to overlap its lookups, few enough to stay in the cache.
  constexpr size_t kNodesAtOnce = 4096;
  std::vector<NodeRecord> nodes;
  auto flush_nodes = [&] {
    if (nodes.empty()) return;
    sink.AddNodes(nodes.data(), nodes.size());
    nodes.clear();
  };
  while (!cursor.done()) {
    const Call call = static_cast<Call>(cursor.Byte());
    if (call == Call::kNode) {
      NodeRecord& node = nodes.emplace_back();
      node.reference = cursor.Text();
      node.pin = cursor.Text();
      node.pin_function = cursor.Text();
      node.pin_type = cursor.Text();
      // 10000 nodes in a row go out as 4096, 4096 and 1808.
      if (nodes.size() == kNodesAtOnce) flush_nodes();
      continue;
    }
    // The nodes gathered belong before this call; handed over after a kNet, they would land on the
    // wrong net.
    flush_nodes();
    switch (call) {
      case Call::kSheet: {
        SheetRecord sheet;
        for (std::string_view* text : {&sheet.name, &sheet.source, &sheet.date, &sheet.rev,
                                       &sheet.title, &sheet.company}) {
          *text = cursor.Text();
        }
        for (std::string_view& comment : sheet.comments) comment = cursor.Text();
        sink.AddSheet(sheet);
        break;
      }
      case Call::kComponent: {
        ComponentRecord component;
        for (std::string_view* text : {&component.reference, &component.value,
                                       &component.footprint, &component.timestamp,
                                       &component.lib, &component.part}) {
          *text = cursor.Text();
        }
        sink.AddComponent(component);
        break;
      }
      case Call::kLibPart: {
        // Read into a local first, because the order in which arguments are evaluated is
        // unspecified and two Text() calls there could swap the fields.
        const std::string_view lib = cursor.Text();
        sink.BeginLibPart(lib, cursor.Text());
        break;
      }
      case Call::kAlias:
        sink.AddLibPartAlias(cursor.Text());
        break;
      case Call::kLibPin: {
        const std::string_view number = cursor.Text();
        const std::string_view name = cursor.Text();
        sink.AddLibPin(number, name, cursor.Text());
        break;
      }
      case Call::kNet: {
        const int64_t code = cursor.Number();
        sink.BeginNet(code, cursor.Text());
        break;
      }
      case Call::kNode:
        break;  // taken above
    }
  }
  // Nodes at the very end have no later call to flush them.
  flush_nodes();
}

}  // namespace quorbel
