#include "DesignBuilder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Cores.h"
#include "IdTable.h"
#include "NaturalOrder.h"
#include "PageMemory.h"
#include "ParallelFor.h"

namespace quorbel {

namespace {

/// The node gave no pin type, so the library part's pin decides.
constexpr uint8_t kPinTypeNotGiven = 0xFF;
constexpr std::string_view kNoTimestamp = "00000000";
constexpr std::string_view kNoConnectSuffix = "+no_connect";

bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

uint8_t PinTypeCode(std::string_view type) {
  if (type.empty()) return kPinTypeNotGiven;
  if (type.size() >= kNoConnectSuffix.size() &&
      EqualsIgnoringCase(type.substr(type.size() - kNoConnectSuffix.size()), kNoConnectSuffix)) {
    type.remove_suffix(kNoConnectSuffix.size());
  }
  // Called for every node: the text is lowered once and told apart by its length first.
  char lowered[16];
  if (type.size() > sizeof lowered) return kPinTypeUnmapped;
  for (size_t i = 0; i < type.size(); ++i) lowered[i] = ToLower(type[i]);
  const std::string_view word(lowered, type.size());
  switch (word.size()) {
    case 4:
      if (word == "bidi") return kPinBidirectional;
      break;
    case 5:
      if (word == "input") return kPinInput;
      if (word == "power") return kPinPower;
      break;
    case 6:
      if (word == "output") return kPinOutput;
      if (word == "3state") return kPinTriState;
      if (word == "openem") return kPinOpenEmitter;
      break;
    case 7:
      if (word == "passive") return kPinPassive;
      if (word == "opencol") return kPinOpenCollector;
      break;
    case 8:
      if (word == "power_in") return kPinPower;
      break;
    case 9:
      if (word == "tri_state") return kPinTriState;
      if (word == "power_out") return kPinPower;
      break;
    case 12:
      if (word == "open_emitter") return kPinOpenEmitter;
      break;
    case 13:
      if (word == "bidirectional") return kPinBidirectional;
      break;
    case 14:
      if (word == "open_collector") return kPinOpenCollector;
      break;
    default:
      break;
  }
  return kPinTypeUnmapped;
}

bool IsSelfNamed(std::string_view name) {
  return name.empty() || name.starts_with("Net-(") || name.starts_with("unconnected-(");
}

/// The kind letter and the node number in at least five digits, zeros after any minus sign.
std::string FormatSelfName(char kind, int64_t code) {
  char digits[24];
  const uint64_t magnitude =
      code < 0 ? uint64_t{0} - static_cast<uint64_t>(code) : static_cast<uint64_t>(code);
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  std::string name(1, kind);
  if (code < 0) name += '-';
  if (length < 5) name.append(5 - length, '0');
  name.append(digits, length);
  return name;
}

uint64_t HashText(std::string_view text) { return std::hash<std::string_view>{}(text); }

/// A text of at most 7 bytes packed into one word, its length in the top byte, so that two such
/// texts compare equal exactly when their words do; kLongText for a longer text. References and
/// pin numbers are nearly always this short.
constexpr uint64_t kLongText = ~uint64_t{0};

uint64_t Pack(std::string_view text) {
  if (text.size() > 7) return kLongText;
  uint64_t bytes = 0;
  if (!text.empty()) std::memcpy(&bytes, text.data(), text.size());
  return bytes | uint64_t{text.size()} << 56;
}

/// The hash of a short text is its packed word; only a long one is hashed byte by byte.
uint64_t HashShortText(std::string_view text) {
  const uint64_t packed = Pack(text);
  return packed != kLongText ? packed : HashText(text);
}

/// The hash of a text for an IdTable.
uint64_t TableHash(std::string_view text) { return MixHash(HashText(text)); }

/// The hash of a number and a text for an IdTable.
uint64_t HashPair(uint64_t first, std::string_view second) {
  return MixHash(MixHash(first) ^ HashShortText(second));
}

/// Ids and the offsets in Design are 32 bits wide; a design beyond them cannot be walked, so it
/// stops the read instead of wrapping around.
void CheckRoom(size_t count) {
  if (count >= static_cast<size_t>(std::numeric_limits<Id>::max())) {
    throw std::length_error("the design has more than 2147483646 pins, nodes, parts or nets");
  }
}

struct LibPart {
  std::string_view lib;
  std::string_view part;
  uint32_t first_pin = 0;
  uint32_t pin_count = 0;
};

struct LibPin {
  Id lib_part = kNone;
  std::string_view number;
  std::string_view name;
  uint8_t type = kPinTypeUnmapped;
};

/// A pin with a copy of its number when that is short, which nearly every pin number is, so
/// that sorting a part compares texts at hand instead of fetching each one from the arena.
struct PinKey {
  const char* long_text;  // the number's text when longer than short_text, else null
  uint32_t length;
  Id pin;
  char short_text[8];

  PinKey() = default;
  PinKey(std::string_view number, Id id)
      : long_text(number.size() > sizeof short_text ? number.data() : nullptr),
        length(static_cast<uint32_t>(number.size())),
        pin(id) {
    if (long_text == nullptr && !number.empty()) {
      std::memcpy(short_text, number.data(), number.size());
    }
  }
  std::string_view Number() const {
    return {long_text != nullptr ? long_text : short_text, length};
  }
};

/// Sorts the keys of one part by the natural order of their numbers, keeping equal ones in order.
void SortPinsOfPart(PinKey* first, PinKey* last) {
  if (last - first < 2) return;
  const auto before = [](const PinKey& a, const PinKey& b) {
    return NaturalCompare(a.Number(), b.Number()) < 0;
  };
  // Most parts have a handful of pins, often already in order: an insertion sort needs no buffer
  // there, where std::stable_sort would allocate one per part.
  if (last - first <= 32) {
    for (PinKey* next = first + 1; next < last; ++next) {
      const PinKey key = *next;
      PinKey* at = next;
      while (at > first && before(key, at[-1])) {
        *at = at[-1];
        --at;
      }
      *at = key;
    }
    return;
  }
  std::stable_sort(first, last, before);
}

/// The references met so far, by their text: a short one is packed into its slot, so that a
/// lookup among a few hundred thousand parts costs one cache line, not three (the slot, the
/// reference's view and its text). Its first 1024 slots spare it the first doublings.
using ReferenceTable = IdTable<KeyedIdSlot, 1024>;

}  // namespace

struct DesignBuilder::State {
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Design design;
  // Faults in the storage that a large design will most likely fill, beside the reading. Being
  // declared after the design, it is waited for before the design's storage is freed.
  Prefault prefault;
  std::string scratch;
  std::string pin_scratch;  // the pin number stays looked up while other texts are cleaned

  bool have_sheet = false;
  bool have_root_sheet = false;
  std::array<std::string_view, kTitleSymbolCount> first_title{};
  std::array<std::string_view, kTitleSymbolCount> root_title{};

  // Every reference that a component or a node names, in the order first met.
  std::vector<std::string_view> ref_texts;
  std::vector<Id> ref_parts;  // kNone while no component lists the reference
  // References that more than one component gives, in the order their second one came, and
  // the same as a set, so each is reported once. An unannotated schematic has many.
  std::vector<Id> shared_refs;
  std::unordered_set<Id> shared_ref_set;
  ReferenceTable ref_table;
  Id last_ref = kNone;  // nodes of one part often follow each other
  uint64_t last_ref_packed = 0;

  // The libsource of each listed part, beside design.parts.
  std::vector<std::string_view> part_libs;
  std::vector<std::string_view> part_names;

  // design.pins grows as nodes arrive. Until Finish, Pin::part holds the reference index,
  // Pin::name the first pin function a node gave and Pin::type kPinTypeNotGiven while no node
  // gave a type.
  IdTable<> pin_table;
  // The last net that lists a pin, kept only for pins that more than one net lists, which is
  // rare; for the others Pin::net is that net.
  std::unordered_map<Id, Id> last_net_of_shared_pin;
  Id current_net = kNone;

  std::vector<LibPart> lib_parts;
  std::vector<LibPin> lib_pins;
  std::vector<std::pair<std::string_view, Id>> aliases;
  Id current_lib_part = kNone;

  /// `text` with every control character turned into a space, so that no text can break a
  /// line of the output; a view into `buffer` when anything changed.
  static std::string_view Clean(std::string_view text, std::string& buffer) {
    if (std::none_of(text.begin(), text.end(), IsControl)) return text;
    buffer.assign(text);
    for (char& c : buffer) {
      if (IsControl(c)) c = ' ';
    }
    return buffer;
  }
  std::string_view Clean(std::string_view text) { return Clean(text, scratch); }

  std::string_view Store(std::string_view text) { return design.texts.Store(Clean(text)); }

  /// For texts where KiCad writes "~" for none.
  std::string_view StoreOptional(std::string_view text) {
    return text == "~" ? std::string_view{} : Store(text);
  }

  static uint64_t ReferenceHash(std::string_view text, uint64_t packed) {
    return MixHash(packed != kLongText ? packed : HashText(text));
  }

  Id InternReference(std::string_view raw) {
    const std::string_view text = Clean(raw);
    const uint64_t packed = Pack(text);
    return InternReference(text, packed, ReferenceHash(text, packed));
  }

  /// The same for a text free of control characters, already packed and hashed.
  Id InternReference(std::string_view text, uint64_t packed, uint64_t hash) {
    if (last_ref != kNone && packed == last_ref_packed &&
        (packed != kLongText || ref_texts[static_cast<size_t>(last_ref)] == text)) {
      return last_ref;
    }
    Id found = ref_table.Find(hash, [&](const KeyedIdSlot& slot) {
      return slot.key == packed &&
             (packed != kLongText || ref_texts[static_cast<size_t>(slot.id)] == text);
    });
    if (found == kNone) {
      CheckRoom(ref_texts.size());
      found = static_cast<Id>(ref_texts.size());
      ref_texts.push_back(design.texts.Store(text));
      ref_parts.push_back(kNone);
      ref_table.Insert(hash, {.id = found, .key = packed});
    }
    last_ref = found;
    last_ref_packed = packed;
    return found;
  }

  void AddPinToNet(Id pin, Id net) {
    CheckRoom(design.net_nodes.size());
    design.net_nodes.push_back(pin);
    ++design.nets[static_cast<size_t>(net)].node_count;
  }

  std::array<std::string_view, kTitleSymbolCount> StoreTitle(const SheetRecord& sheet) {
    return {Store(sheet.source),      Store(sheet.date),        Store(sheet.rev),
            Store(sheet.title),       Store(sheet.company),     Store(sheet.comments[0]),
            Store(sheet.comments[1]), Store(sheet.comments[2]), Store(sheet.comments[3])};
  }

  // A node waits in `pending`, a ring buffer, for a few more nodes to arrive before its pin is
  // looked up, so that the prefetch of its slot, started when it arrived, has had time to
  // complete. Nodes leave in the order they came, so pins and net nodes are numbered as without
  // the wait.
  struct PendingNode {
    uint64_t hash;
    Id ref;
    Id net;
    std::string_view number;  // in the arena already
    std::string_view name;    // the pin function, in the arena already; empty when none
    uint8_t type;
  };
  static constexpr size_t kPending = 32;
  std::array<PendingNode, kPending> pending{};
  size_t pending_first = 0;
  size_t pending_count = 0;

  void AddPin(Id ref, std::string_view number, uint64_t hash, const NodeRecord& node) {
    pin_table.Prefetch(hash);
    if (pending_count == kPending) ResolveNextPending();
    pending[(pending_first + pending_count++) % kPending] =
        PendingNode{hash,
                    ref,
                    current_net,
                    design.texts.Store(number),
                    Store(node.pin_function),
                    PinTypeCode(node.pin_type)};
  }
  void ResolveNextPending();
  void ResolvePending() {
    while (pending_count > 0) ResolveNextPending();
  }

  std::vector<Id> ResolveLibParts() const;
  void ResolvePins(const std::vector<Id>& lib_part_of_part);
  void NameNets();
  void GatherPartPins();
};

DesignBuilder::DesignBuilder() : state_(std::make_unique<State>()) {}

DesignBuilder::~DesignBuilder() = default;
DesignBuilder::DesignBuilder(DesignBuilder&&) noexcept = default;
DesignBuilder& DesignBuilder::operator=(DesignBuilder&&) noexcept = default;

void DesignBuilder::ExpectFileSize(size_t bytes) {
  // Every pin of a KiCad netlist takes a node line of some 60 bytes and its share of the
  // component and library lists, well over 200 bytes a pin in all; the lower bound of 128 sizes
  // the pin vectors (reserved address space costs nothing until it is used) and a quarter of it,
  // more cautiously, the table of pins, which is filled at random and so is resident at once.
  State& s = *state_;
  const size_t pins = std::min<size_t>(bytes / 128, std::numeric_limits<Id>::max());
  try {
    s.design.pins.reserve(pins);
    s.design.net_nodes.reserve(pins);
    AdviseHugePagesWithin(s.design.pins);
    AdviseHugePagesWithin(s.design.net_nodes);
    // A real design has fewer nets and fewer parts than pins, so the pins' bound serves for them
    // too; the walks reach both from the pins, at random. A file with more of them only grows
    // the vector as it would have without the reserve, without the hint.
    s.design.nets.reserve(pins);
    s.design.parts.reserve(pins);
    AdviseHugePagesWithin(s.design.nets);
    AdviseHugePagesWithin(s.design.parts);
    if (!AddressSpaceLimited()) {
      // The references and the libsource of each part too, which would otherwise be copied
      // over at every doubling; not where reserved room counts against a limit.
      s.ref_texts.reserve(pins);
      s.ref_parts.reserve(pins);
      s.part_libs.reserve(pins);
      s.part_names.reserve(pins);
    }
    s.pin_table.Reserve(pins / 4);
  } catch (const std::bad_alloc&) {
    // Only a hint: where the system refuses that much room, the storage grows as it fills.
  }

  constexpr size_t kPrefaultFrom = 4 * 1024 * 1024;
  if (bytes < kPrefaultFrom || UsableCores() < 2 || s.prefault.started()) return;
  // Netlists take from some 200 to 1000 bytes a pin and list a quarter to a third as many parts
  // and nets as pins, so these counts stay near what a design of this size fills: a sparse file
  // may leave some of the pins' room unused, a dense one fills more and faults the rest in itself.
  const size_t likely_pins = bytes / 256;
  const std::array<PageRange, 4> ranges = {
      LeadingPages(s.design.pins, likely_pins), LeadingPages(s.design.net_nodes, likely_pins),
      LeadingPages(s.design.parts, likely_pins / 5), LeadingPages(s.design.nets, likely_pins / 5)};
  s.prefault.Start(ranges);
}

void DesignBuilder::AddSheet(const SheetRecord& sheet) {
  State& s = *state_;
  const bool first = !s.have_sheet;
  const bool root = !s.have_root_sheet && sheet.name == "/";
  if (!first && !root) return;
  const auto title = s.StoreTitle(sheet);
  if (first) {
    s.have_sheet = true;
    s.first_title = title;
  }
  if (root) {
    s.have_root_sheet = true;
    s.root_title = title;
  }
}

void DesignBuilder::AddComponent(const ComponentRecord& component) {
  State& s = *state_;
  const Id ref = s.InternReference(component.reference);
  Id& part_id = s.ref_parts[static_cast<size_t>(ref)];
  if (part_id == kNone) {
    part_id = static_cast<Id>(s.design.parts.size());
  } else if (s.shared_ref_set.insert(ref).second) {
    // A later part of a taken reference is still a part of the design, but the nodes that
    // name the reference can only mean the first: this one has no pins.
    s.shared_refs.push_back(ref);
  }
  CheckRoom(s.design.parts.size());
  Part part;
  part.reference = s.ref_texts[static_cast<size_t>(ref)];
  part.value = s.StoreOptional(component.value);
  part.footprint = s.StoreOptional(component.footprint);
  part.timestamp = component.timestamp.empty() ? kNoTimestamp : s.Store(component.timestamp);
  s.design.parts.push_back(part);
  s.part_libs.push_back(s.Store(component.lib));
  s.part_names.push_back(s.Store(component.part));
}

void DesignBuilder::BeginLibPart(std::string_view lib, std::string_view part) {
  State& s = *state_;
  CheckRoom(s.lib_parts.size());
  s.current_lib_part = static_cast<Id>(s.lib_parts.size());
  s.lib_parts.push_back(
      LibPart{s.Store(lib), s.Store(part), static_cast<uint32_t>(s.lib_pins.size()), 0});
}

void DesignBuilder::AddLibPartAlias(std::string_view alias) {
  State& s = *state_;
  if (s.current_lib_part == kNone) return;
  CheckRoom(s.aliases.size());
  s.aliases.emplace_back(s.Store(alias), s.current_lib_part);
}

void DesignBuilder::AddLibPin(std::string_view number, std::string_view name,
                              std::string_view type) {
  State& s = *state_;
  if (s.current_lib_part == kNone) return;
  CheckRoom(s.lib_pins.size());
  const uint8_t code = PinTypeCode(type);
  s.lib_pins.push_back(LibPin{s.current_lib_part, s.Store(number), s.Store(name),
                              code == kPinTypeNotGiven ? uint8_t{kPinTypeUnmapped} : code});
  ++s.lib_parts[static_cast<size_t>(s.current_lib_part)].pin_count;
}

void DesignBuilder::BeginNet(int64_t code, std::string_view name) {
  State& s = *state_;
  Net net;
  net.code = code;  // first_node is set at Finish, when the pending nodes are all in
  if (IsSelfNamed(name)) {
    // Named at Finish, when the pin count is known; an empty name marks the net until then.
    net.kind = name.starts_with("unconnected-(") ? 'U' : '?';
  } else {
    net.name = s.Store(name);
    net.kind = name.front() == '/' ? 'L' : 'P';
  }
  CheckRoom(s.design.nets.size());
  s.current_net = static_cast<Id>(s.design.nets.size());
  s.design.nets.push_back(net);
}

void DesignBuilder::AddNode(const NodeRecord& node) {
  State& s = *state_;
  if (s.current_net == kNone) return;
  const Id ref = s.InternReference(node.reference);
  const std::string_view number = State::Clean(node.pin, s.pin_scratch);
  s.AddPin(ref, number, HashPair(static_cast<uint64_t>(ref), number), node);
}

void DesignBuilder::AddNodes(const NodeRecord* nodes, size_t count) {
  State& s = *state_;
  if (s.current_net == kNone) return;
  // The tables are far larger than the cache in a large design, so each lookup waits for
  // memory. A group of nodes goes through in stages, each stage prefetching the slots that the
  // next one needs for all nodes of the group, so that those waits overlap.
  constexpr size_t kGroup = 16;
  struct Lookup {
    uint64_t packed;
    uint64_t hash;
    Id ref;
  };
  Lookup lookups[kGroup];
  for (size_t first = 0; first < count; first += kGroup) {
    const NodeRecord* group = nodes + first;
    const size_t size = std::min(kGroup, count - first);
    const bool plain = std::none_of(group, group + size, [](const NodeRecord& node) {
      return std::any_of(node.reference.begin(), node.reference.end(), IsControl) ||
             std::any_of(node.pin.begin(), node.pin.end(), IsControl);
    });
    if (!plain) {
      for (size_t k = 0; k < size; ++k) AddNode(group[k]);
      continue;
    }
    for (size_t k = 0; k < size; ++k) {
      Lookup& lookup = lookups[k];
      lookup.packed = Pack(group[k].reference);
      lookup.hash = State::ReferenceHash(group[k].reference, lookup.packed);
      s.ref_table.Prefetch(lookup.hash);
    }
    for (size_t k = 0; k < size; ++k) {
      Lookup& lookup = lookups[k];
      lookup.ref = s.InternReference(group[k].reference, lookup.packed, lookup.hash);
      lookup.hash = HashPair(static_cast<uint64_t>(lookup.ref), group[k].pin);
    }
    for (size_t k = 0; k < size; ++k) {
      s.AddPin(lookups[k].ref, group[k].pin, lookups[k].hash, group[k]);
    }
  }
}

void DesignBuilder::State::ResolveNextPending() {
  const PendingNode node = pending[pending_first];
  pending_first = (pending_first + 1) % kPending;
  --pending_count;
  std::vector<Pin>& pins = design.pins;
  const Id found = pin_table.Find(node.hash, [&](const IdSlot& slot) {
    const Pin& pin = pins[static_cast<size_t>(slot.id)];
    return pin.part == node.ref && pin.number == node.number;
  });
  if (found == kNone) {
    CheckRoom(pins.size());
    const auto id = static_cast<Id>(pins.size());
    Pin pin;
    pin.part = node.ref;
    pin.net = node.net;
    pin.number = node.number;
    pin.name = node.name;
    pin.type = node.type;
    pins.push_back(pin);
    pin_table.Insert(node.hash, {.id = id});
    AddPinToNet(id, node.net);
    return;
  }
  Pin& pin = pins[static_cast<size_t>(found)];
  if (pin.name.empty()) pin.name = node.name;
  if (pin.type == kPinTypeNotGiven) pin.type = node.type;
  if (pin.net == node.net) return;  // listed twice in the same net
  const auto [shared, added] = last_net_of_shared_pin.try_emplace(found, node.net);
  if (!added) {
    if (shared->second == node.net) return;
    shared->second = node.net;
  }
  AddPinToNet(found, node.net);
}

std::vector<Id> DesignBuilder::State::ResolveLibParts() const {
  // First of each key wins, as with components.
  IdTable<> by_lib_and_part;
  IdTable<> by_part;
  for (size_t i = 0; i < lib_parts.size(); ++i) {
    const LibPart& lib_part = lib_parts[i];
    const auto id = static_cast<Id>(i);
    const uint64_t pair_hash = HashPair(HashText(lib_part.lib), lib_part.part);
    const auto same_pair = [&](const IdSlot& other) {
      const LibPart& o = lib_parts[static_cast<size_t>(other.id)];
      return o.lib == lib_part.lib && o.part == lib_part.part;
    };
    if (by_lib_and_part.Find(pair_hash, same_pair) == kNone) {
      by_lib_and_part.Insert(pair_hash, {.id = id});
    }
    const uint64_t part_hash = TableHash(lib_part.part);
    const auto same_part = [&](const IdSlot& other) {
      return lib_parts[static_cast<size_t>(other.id)].part == lib_part.part;
    };
    if (by_part.Find(part_hash, same_part) == kNone) by_part.Insert(part_hash, {.id = id});
  }
  // Alias ids index `aliases`.
  IdTable<> by_alias;
  for (size_t i = 0; i < aliases.size(); ++i) {
    const std::string_view alias = aliases[i].first;
    const uint64_t hash = TableHash(alias);
    const auto same = [&](const IdSlot& other) {
      return aliases[static_cast<size_t>(other.id)].first == alias;
    };
    if (by_alias.Find(hash, same) == kNone) by_alias.Insert(hash, {.id = static_cast<Id>(i)});
  }

  std::vector<Id> lib_part_of_part(design.parts.size(), kNone);
  for (size_t p = 0; p < part_names.size(); ++p) {
    const std::string_view lib = part_libs[p];
    const std::string_view name = part_names[p];
    if (name.empty()) continue;
    Id found = by_lib_and_part.Find(HashPair(HashText(lib), name), [&](const IdSlot& slot) {
      const LibPart& o = lib_parts[static_cast<size_t>(slot.id)];
      return o.lib == lib && o.part == name;
    });
    if (found == kNone) {
      found = by_part.Find(TableHash(name), [&](const IdSlot& slot) {
        return lib_parts[static_cast<size_t>(slot.id)].part == name;
      });
    }
    if (found == kNone) {
      const Id alias = by_alias.Find(TableHash(name), [&](const IdSlot& slot) {
        return aliases[static_cast<size_t>(slot.id)].first == name;
      });
      if (alias != kNone) found = aliases[static_cast<size_t>(alias)].second;
    }
    lib_part_of_part[p] = found;
  }
  return lib_part_of_part;
}

void DesignBuilder::State::ResolvePins(const std::vector<Id>& lib_part_of_part) {
  IdTable<> lib_pin_table;
  for (size_t i = 0; i < lib_pins.size(); ++i) {
    const LibPin& lib_pin = lib_pins[i];
    const uint64_t hash = HashPair(static_cast<uint64_t>(lib_pin.lib_part), lib_pin.number);
    const auto same = [&](const IdSlot& other) {
      const LibPin& o = lib_pins[static_cast<size_t>(other.id)];
      return o.lib_part == lib_pin.lib_part && o.number == lib_pin.number;
    };
    if (lib_pin_table.Find(hash, same) == kNone) {
      lib_pin_table.Insert(hash, {.id = static_cast<Id>(i)});
    }
  }

  // Each pin is resolved on its own, from tables that no longer change.
  ParallelFor(design.pins.size(), 256 * 1024, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Pin& pin = design.pins[i];
      pin.part = ref_parts[static_cast<size_t>(pin.part)];
      const Id lib_part = static_cast<size_t>(pin.part) < lib_part_of_part.size()
                              ? lib_part_of_part[static_cast<size_t>(pin.part)]
                              : kNone;
      const LibPin* lib_pin = nullptr;
      if (lib_part != kNone && (pin.name.empty() || pin.type == kPinTypeNotGiven)) {
        const uint64_t hash = HashPair(static_cast<uint64_t>(lib_part), pin.number);
        const Id found = lib_pin_table.Find(hash, [&](const IdSlot& slot) {
          const LibPin& o = lib_pins[static_cast<size_t>(slot.id)];
          return o.lib_part == lib_part && o.number == pin.number;
        });
        if (found != kNone) lib_pin = &lib_pins[static_cast<size_t>(found)];
      }
      if (pin.name.empty() && lib_pin != nullptr) pin.name = lib_pin->name;
      if (pin.name == "~") pin.name = {};
      if (pin.type == kPinTypeNotGiven) {
        pin.type = lib_pin != nullptr ? lib_pin->type : uint8_t{kPinTypeUnmapped};
      }
    }
  });
}

void DesignBuilder::State::NameNets() {
  for (Net& net : design.nets) {
    if (!net.name.empty()) continue;
    // KiCad 5 and older name an unconnected pin's net "Net-(...)" too; one pin tells it apart.
    if (net.kind == '?') net.kind = net.node_count == 1 ? 'U' : 'N';
    net.name = design.texts.Store(FormatSelfName(net.kind, net.code));
  }
}

void DesignBuilder::State::GatherPartPins() {
  // The counts and fill cursors live in an array of their own, small enough for the cache,
  // rather than in the parts, which the pins reach in no particular order.
  std::vector<Part>& parts = design.parts;
  const std::vector<Pin>& pins = design.pins;
  std::vector<uint32_t> next(parts.size() + 1, 0);
  for (const Pin& pin : pins) ++next[static_cast<size_t>(pin.part) + 1];
  for (size_t p = 0; p < parts.size(); ++p) {
    next[p + 1] += next[p];
    parts[p].first_pin = next[p];
    parts[p].pin_count = next[p + 1] - next[p];
  }
  // The pins are read once, in order, along with their numbers, which the arena holds in the
  // same order. Filling in pin id order keeps the pins of each part in the order met, which the
  // stable sort below keeps for numbers that compare equal.
  MappedArray<PinKey> keys(pins.size());
  for (size_t i = 0; i < pins.size(); ++i) {
    keys[next[static_cast<size_t>(pins[i].part)]++] = PinKey(pins[i].number, static_cast<Id>(i));
  }
  next = {};
  // Parts are sorted apart from each other.
  ParallelFor(parts.size(), 32 * 1024, [&](size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p) {
      PinKey* first = keys.data() + parts[p].first_pin;
      SortPinsOfPart(first, first + parts[p].pin_count);
    }
  });
  design.part_pins.reserve(pins.size());
  AdviseHugePagesWithin(design.part_pins);
  design.part_pins.resize(pins.size());
  for (size_t i = 0; i < keys.size(); ++i) design.part_pins[i] = keys[i].pin;
}

Design DesignBuilder::Finish(std::vector<std::string>& warnings) {
  State& s = *state_;
  s.prefault.Wait();
  if (s.have_root_sheet) {
    s.design.title = s.root_title;
  } else if (s.have_sheet) {
    s.design.title = s.first_title;
  }

  for (const Id ref : s.shared_refs) {
    warnings.push_back("WARNING: Reference '" + std::string(s.ref_texts[static_cast<size_t>(ref)]) +
                       "' is given to more than one part; annotate the schematic");
  }
  // References that only nodes name become parts after the listed ones, in the order met.
  for (size_t ref = 0; ref < s.ref_texts.size(); ++ref) {
    if (s.ref_parts[ref] != kNone) continue;
    s.ref_parts[ref] = static_cast<Id>(s.design.parts.size());
    Part part;
    part.reference = s.ref_texts[ref];
    part.timestamp = kNoTimestamp;
    s.design.parts.push_back(part);
    warnings.push_back("WARNING: Part '" + std::string(part.reference) +
                       "' is not in the component list");
  }

  s.ResolvePending();
  uint32_t first_node = 0;
  for (Net& net : s.design.nets) {
    net.first_node = first_node;
    first_node += net.node_count;
  }

  s.ResolvePins(s.ResolveLibParts());
  // The lookup tables are done with; give their memory back before the part pins need theirs.
  s.pin_table = IdTable<>();
  s.ref_table = ReferenceTable();
  s.last_net_of_shared_pin = {};
  s.NameNets();
  s.GatherPartPins();

  Design design = std::move(s.design);
  state_ = std::make_unique<State>();
  return design;
}

}  // namespace quorbel
