#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "TextArena.h"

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

/// One net, in the order of the netlist file. 32 bytes, aligned as such: one cache line holds
/// two whole nets.
struct alignas(32) Net {
  int64_t code = 0;  ///< the node number, standard symbol 10
  /// standard symbol 0, already "N00012" / "U00031" for nets KiCad named itself
  TextRef name;
  uint32_t first_node = 0;  ///< first entry of the net's pins in Design::net_nodes
  uint32_t node_count = 0;
  char kind = 'P';  ///< standard symbol 2: 'L', 'P', 'N' or 'U'
};

/// One part instance, in the order of the component list.
struct Part {
  TextRef reference;       ///< standard symbol 3
  TextRef value;           ///< standard symbol 7
  TextRef footprint;       ///< standard symbol 8
  TextRef timestamp;       ///< standard symbol 11
  uint32_t first_pin = 0;  ///< first entry of the part's pins in Design::part_pins
  uint32_t pin_count = 0;
};

/// A pin number, standard symbol 4. One of up to kInlineSize bytes, as nearly every pin number
/// is ("1", "A12", "PAD"), is kept here, so that reading it costs no trip to the arena; a longer
/// one lies in the arena.
class PinNumber {
 public:
  static constexpr size_t kInlineSize = 14;

  PinNumber() = default;
  /// `text`, stored in `arena` only where it is too long to be kept here.
  PinNumber(std::string_view text, TextArena& arena) {
    if (text.size() <= kInlineSize) {
      size_ = static_cast<uint8_t>(text.size());
      if (!text.empty()) std::memcpy(text_, text.data(), text.size());
    } else {
      const TextRef stored = arena.Store(text);
      size_ = kInArena;
      std::memcpy(text_, &stored, sizeof stored);
    }
  }

  /// Whether the number lies in the arena rather than here.
  bool InArena() const { return size_ == kInArena; }
  /// Whether a number kept here has no byte with its top bit set. The bytes after it are NUL,
  /// so all of them are read in two words, whatever the number's size.
  bool InlineIsAscii() const {
    uint64_t head, tail;
    std::memcpy(&head, text_, 8);
    std::memcpy(&tail, text_ + kInlineSize - 8, 8);
    return ((head | tail) & 0x8080808080808080u) == 0;
  }

  /// The number; a short one is a view into this object.
  std::string_view View(const TextArena& arena) const {
    if (size_ != kInArena) return {text_, size_};
    TextRef stored;
    std::memcpy(&stored, text_, sizeof stored);
    return arena.View(stored);
  }

 private:
  static constexpr uint8_t kInArena = 0xFF;
  static_assert(kInlineSize < kInArena && sizeof(TextRef) <= kInlineSize);

  uint8_t size_ = 0;  // of the text in text_, or kInArena for a TextRef there
  char text_[kInlineSize] = {};
};

/// One pin of a part; a pin listed in several nets is still one Pin. 32 bytes, aligned as such:
/// a walk that reads a pin's record and its number waits for one cache line, not two.
struct alignas(32) Pin {
  Id part = kNone;
  Id net = kNone;  ///< the first net in file order that lists the pin
  TextRef name;    ///< standard symbol 5
  PinNumber number;
  uint8_t type = kPinTypeUnmapped;  ///< standard symbol 9
};
static_assert(sizeof(Pin) == 32 && sizeof(Net) == 32 && sizeof(Part) == 40);

/// Title-block texts, standard symbols 25 to 33: source, date, rev, title, company and comments
/// 1 to 4.
inline constexpr int kTitleSymbolCount = 9;

/// A circuit design as the library walks it. Texts are free of control characters; the records
/// name them in `texts`.
struct Design {
  std::vector<Net> nets;
  std::vector<Part> parts;
  std::vector<Pin> pins;
  std::vector<Id> net_nodes;  ///< pins of each net, in the order the netlist lists them
  std::vector<Id> part_pins;  ///< pins of each part, in natural order of their numbers
  std::array<TextRef, kTitleSymbolCount> title{};  ///< symbols 25 to 33
  TextArena texts;

  /// The text `text` names; valid as long as the design lives.
  std::string_view Text(TextRef text) const { return texts.View(text); }
  /// The number of `pin`, which must be one of this design's pins.
  std::string_view Number(const Pin& pin) const { return pin.number.View(texts); }
};

}  // namespace quorbel
