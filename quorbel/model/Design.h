#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "PageMemory.h"

namespace quorbel {

/// Dense index of a net, part or pin in a Design; kNone where there is none.
using Id = int32_t;
inline constexpr Id kNone = -1;

/// Pin-type codes as the standard symbol 9 gives them; kPinTypeUnmapped has no pin map entry.
enum PinType : uint8_t {
  kPinInput = 0,
  kPinBidirectional = 1,
  kPinOutput = 2,
  kPinOpenCollector = 3,
  kPinPassive = 4,
  kPinTriState = 5,
  kPinOpenEmitter = 6,
  kPinPower = 7,
  kPinTypeUnmapped = 8,
};

/// Owns the texts of a design; the views it hands out stay valid as long as it lives.
class StringArena {
 public:
  /// Copies `text` into the arena and returns the stable copy.
  std::string_view Store(std::string_view text);

 private:
  // A block is one huge page, aligned as one, so that a large design's texts, which the walks
  // read at random, can be backed by huge pages (see Store).
  static constexpr size_t kBlockSize = kHugePageSize;
  struct FreeBlock {
    void operator()(char* block) const noexcept;
  };
  std::vector<std::unique_ptr<char[], FreeBlock>> blocks_;
  size_t used_ = kBlockSize;  // of the last block; full until the first Store
};

/// One net, in the order of the netlist file.
struct Net {
  std::string_view name;  ///< standard symbol 0, already "N00012" / "U00031" for nets KiCad named itself
  char kind = 'P';        ///< standard symbol 2: 'L', 'P', 'N' or 'U'
  int64_t code = 0;       ///< the node number, standard symbol 10
  uint32_t first_node = 0;  ///< first entry of the net's pins in Design::net_nodes
  uint32_t node_count = 0;
};

/// One part instance, in the order of the component list.
struct Part {
  std::string_view reference;  ///< standard symbol 3
  std::string_view value;      ///< standard symbol 7
  std::string_view footprint;  ///< standard symbol 8
  std::string_view timestamp;  ///< standard symbol 11
  uint32_t first_pin = 0;      ///< first entry of the part's pins in Design::part_pins
  uint32_t pin_count = 0;
};

/// One pin of a part; a pin listed in several nets is still one Pin.
struct Pin {
  Id part = kNone;
  Id net = kNone;               ///< the first net in file order that lists the pin
  std::string_view number;      ///< standard symbol 4
  std::string_view name;        ///< standard symbol 5
  uint8_t type = kPinTypeUnmapped;  ///< standard symbol 9
};

/// Title-block texts, standard symbols 25 to 33: source, date, rev, title, company and comments
/// 1 to 4.
inline constexpr int kTitleSymbolCount = 9;

/// A circuit design as the library walks it. Texts are free of control characters.
struct Design {
  std::vector<Net> nets;
  std::vector<Part> parts;
  std::vector<Pin> pins;
  std::vector<Id> net_nodes;  ///< pins of each net, in the order the netlist lists them
  std::vector<Id> part_pins;  ///< pins of each part, in natural order of their numbers
  std::array<std::string_view, kTitleSymbolCount> title{};  ///< symbols 25 to 33
  StringArena texts;
};

}  // namespace quorbel
