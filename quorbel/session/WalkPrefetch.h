#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Design.h"

// The look-ahead of the session's walks, by prefetch. The walks visit the pins in an order known
// in advance, the nets' nodes or the parts' pins one after the other, but the records and texts
// of a large design lie all over memory and each row would wait for them. So each step asks
// for what the rows a few steps on will read: the pin's record first, then, once that has
// arrived, its texts and the records it leads to, and last the texts of those. A prefetch
// changes nothing but the cache, so a walk reads the same without these calls.
//
// Always inlined: a call to a function that only prefetches looks to the compiler like a call
// without effect, and it drops the call altogether.

namespace quorbel {

/// Asks for the start of a text of `design`.
[[gnu::always_inline]] inline void FetchText(const Design& design, TextRef text) {
  __builtin_prefetch(design.texts.View(text).data());
}

/// How many pins ahead the walks ask for a pin's record, and for what the record leads to.
inline constexpr size_t kFetchRecordAhead = 4;
inline constexpr size_t kFetchLinksAhead = 2;
/// How many of the pins of a net a few nets ahead are asked for.
inline constexpr uint32_t kFetchNodesOfNet = 4;

/// Asks the memory for what the rows after net node `node` will read; for the texts of the pins
/// and parts on the net only where the rows read them (`texts`).
[[gnu::always_inline]] inline void FetchNetNodesAhead(const Design& design, size_t node,
                                                      bool texts) {
  const std::vector<Id>& nodes = design.net_nodes;
  const std::vector<Pin>& pins = design.pins;
  if (node + kFetchRecordAhead < nodes.size()) {
    __builtin_prefetch(&pins[static_cast<size_t>(nodes[node + kFetchRecordAhead])]);
  }
  if (!texts) return;
  if (node + kFetchLinksAhead < nodes.size()) {
    // A pin's number nearly always lies in its record, which has arrived by now.
    const Pin& pin = pins[static_cast<size_t>(nodes[node + kFetchLinksAhead])];
    FetchText(design, pin.name);
    if (pin.part != kNone) __builtin_prefetch(&design.parts[static_cast<size_t>(pin.part)]);
  }
  if (node + 1 < nodes.size()) {
    const Pin& pin = pins[static_cast<size_t>(nodes[node + 1])];
    if (pin.part != kNone) {
      const Part& part = design.parts[static_cast<size_t>(pin.part)];
      FetchText(design, part.reference);
      FetchText(design, part.value);
    }
  }
}

/// The same for the rows after part pin `entry`.
[[gnu::always_inline]] inline void FetchPartPinsAhead(const Design& design, size_t entry) {
  const std::vector<Id>& entries = design.part_pins;
  const std::vector<Pin>& pins = design.pins;
  if (entry + kFetchRecordAhead < entries.size()) {
    __builtin_prefetch(&pins[static_cast<size_t>(entries[entry + kFetchRecordAhead])]);
  }
  if (entry + kFetchLinksAhead < entries.size()) {
    const Pin& pin = pins[static_cast<size_t>(entries[entry + kFetchLinksAhead])];
    if (pin.net != kNone) __builtin_prefetch(&design.nets[static_cast<size_t>(pin.net)]);
  }
  if (entry + 1 < entries.size()) {
    const Pin& pin = pins[static_cast<size_t>(entries[entry + 1])];
    if (pin.net != kNone) FetchText(design, design.nets[static_cast<size_t>(pin.net)].name);
  }
}

/// The same for the part after `part` in the part walk, which reads each part's texts in its
/// first row; they lie elsewhere than the records.
[[gnu::always_inline]] inline void FetchPartAhead(const Design& design, size_t part) {
  const std::vector<Part>& parts = design.parts;
  if (part + 1 < parts.size()) {
    const Part& next = parts[part + 1];
    FetchText(design, next.reference);
    FetchText(design, next.value);
    FetchText(design, next.footprint);
    FetchText(design, next.timestamp);
  }
}

/// The same for the nets after the one at `index` of `order`, the walk's order of the nets.
/// Sorted, the nets are no longer walked in the order of their nodes, so the walk also looks
/// ahead net by net: the net's record, then its list of nodes, then the pins on it, then what
/// those pins lead to, each a step nearer.
[[gnu::always_inline]] inline void FetchNetsAhead(const Design& design,
                                                  const std::vector<Id>& order, size_t index,
                                                  bool texts) {
  const std::vector<Net>& nets = design.nets;
  const size_t count = order.size();
  if (index + 4 < count) __builtin_prefetch(&nets[static_cast<size_t>(order[index + 4])]);
  if (index + 3 < count) {
    const Net& net = nets[static_cast<size_t>(order[index + 3])];
    if (net.node_count != 0) __builtin_prefetch(&design.net_nodes[net.first_node]);
  }
  if (index + 2 < count) {
    const Net& net = nets[static_cast<size_t>(order[index + 2])];
    for (uint32_t k = 0; k < net.node_count && k < kFetchNodesOfNet; ++k) {
      __builtin_prefetch(&design.pins[static_cast<size_t>(design.net_nodes[net.first_node + k])]);
    }
  }
  if (index + 1 < count && texts) {
    const Net& net = nets[static_cast<size_t>(order[index + 1])];
    for (uint32_t k = 0; k < net.node_count && k < kFetchNodesOfNet; ++k) {
      const Pin& pin = design.pins[static_cast<size_t>(design.net_nodes[net.first_node + k])];
      FetchText(design, pin.name);
      if (pin.part != kNone) __builtin_prefetch(&design.parts[static_cast<size_t>(pin.part)]);
    }
  }
}

}  // namespace quorbel
