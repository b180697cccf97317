#include "DesignBuilder.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Cores.h"
#include "IdTable.h"
#include "NaturalOrder.h"
#include "PageMemory.h"
#include "ParallelFor.h"
#include "StringArena.h"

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

/// The kind letter and the node number in at least five digits, zeros after any minus sign,
/// into `out`; gives its length.
size_t FormatSelfName(char kind, int64_t code, char (&out)[24]) {
  char digits[20];
  const uint64_t magnitude =
      code < 0 ? uint64_t{0} - static_cast<uint64_t>(code) : static_cast<uint64_t>(code);
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const size_t length = static_cast<size_t>(end - digits);
  size_t at = 0;
  out[at++] = kind;
  if (code < 0) out[at++] = '-';
  for (size_t k = length; k < 5; ++k) out[at++] = '0';
  std::memcpy(out + at, digits, length);
  return at + length;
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
};

struct LibPin {
  Id lib_part = kNone;
  std::string_view number;
  TextRef name;
  uint8_t type = kPinTypeUnmapped;
};

/// A reference that a component or a node names: its text, its part once a component lists it,
/// and how many nodes name it. The three lie together, so that a node reaches both of what it
/// needs in one cache line.
struct Reference {
  TextRef text;
  Id part = kNone;
  uint32_t nodes = 0;
};

/// Until Finish, a node whose reference no component listed yet holds this in Pin::part in
/// place of a part: never kNone, nor a part.
Id UnlistedReference(Id ref) { return -2 - ref; }
Id ReferenceOfUnlisted(Id part) { return -2 - part; }

/// A node met a second time or more for the same pin (reference and number), found in Finish.
struct Duplicate {
  Id node;
  Id first;      // the node that first named the pin
  bool dropped;  // the pin is listed in this node's net already
};

/// A part's pin as Finish sorts them: the start of its number in natural order as one word,
/// which nearly always decides, its number, in the pin itself or in the arena, and the node.
struct PinKey {
  uint64_t order;
  std::string_view number;
  Id node;
};

/// Orders a part's pins by the natural order of their numbers, then those equal in natural order
/// ("1" and "01") by their texts, then those with the same text by node. Sets `tied` on meeting
/// two numbers equal in natural order: any comparison sort compares every two keys that end up
/// side by side, so where it stays clear no two pins of the part are equal in natural order.
void SortPinsOfPart(PinKey* first, PinKey* last, bool& tied) {
  const auto before = [&tied](const PinKey& a, const PinKey& b) {
    if (a.order != b.order) return a.order < b.order;
    int order = NaturalCompare(a.number, b.number);
    if (order == 0) {
      tied = true;
      order = a.number.compare(b.number);
      if (order == 0) return a.node < b.node;
    }
    return order < 0;
  };
  // Most parts have a handful of pins: an insertion sort is quickest there.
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
  std::sort(first, last, before);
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
  // declared after the design, it is stopped before the design's storage is freed.
  Prefault prefault;
  // Texts the builder needs until Finish and the design does not keep: library parts, their
  // aliases and pin numbers, the components' library sources.
  StringArena own_texts;
  std::string scratch;
  std::string other_scratch;  // a second text stays looked up while another is cleaned

  bool have_sheet = false;
  bool have_root_sheet = false;
  std::array<TextRef, kTitleSymbolCount> first_title{};
  std::array<TextRef, kTitleSymbolCount> root_title{};

  // Every reference that a component or a node names, in the order first met.
  std::vector<Reference> refs;
  // Nodes that named a reference before any component listed it; KiCad lists the components
  // first, so in its netlists none.
  size_t unlisted_nodes = 0;
  // References that more than one component gives, in the order their second one came, and
  // the same as a set, so each is reported once. An unannotated schematic has many.
  std::vector<Id> shared_refs;
  std::unordered_set<Id> shared_ref_set;
  ReferenceTable ref_table;
  Id last_ref = kNone;  // nodes of one part often follow each other
  uint64_t last_ref_packed = 0;
  std::optional<TextRef> no_timestamp;

  // The library source (lib and part) of each listed part, beside design.parts, as an index
  // into `sources`, which holds each source once: a design names a few hundred at most.
  std::vector<Id> part_sources;  // kNone where the component names no part
  std::vector<LibPart> sources;
  IdTable<> source_table;

  // design.pins grows by one for every node, in the order they come; Finish merges the nodes
  // of one pin. Until then Pin::part holds UnlistedReference where no component listed the
  // reference yet, Pin::name the node's pin function and Pin::type kPinTypeNotGiven where the
  // node gave no type.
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

  /// The arena, about to take `bytes` more. Where that moves its mapping, the faulting in ahead
  /// stops first, as it may be at work in the old one.
  TextArena& Texts(size_t bytes) {
    if (!design.texts.Fits(bytes)) prefault.Stop();
    return design.texts;
  }
  TextRef StoreClean(std::string_view text) { return Texts(text.size()).Store(text); }
  TextRef Store(std::string_view text) { return StoreClean(Clean(text)); }

  /// For texts where KiCad writes "~" for none.
  TextRef StoreOptional(std::string_view text) { return text == "~" ? TextRef{} : Store(text); }

  /// A text of the builder's own, cleaned as the design's are.
  std::string_view StoreOwn(std::string_view text) { return own_texts.Store(Clean(text)); }

  TextRef NoTimestamp() {
    if (!no_timestamp) no_timestamp = StoreClean(kNoTimestamp);
    return *no_timestamp;
  }

  /// Appends `item` to `items`, one of the vectors that may be faulted in ahead: where that
  /// moves it, the faulting in stops first.
  template <class T>
  void Append(std::vector<T>& items, const T& item) {
    if (items.size() == items.capacity()) prefault.Stop();
    items.push_back(item);
  }

  std::string_view RefText(Id ref) const {
    return design.Text(refs[static_cast<size_t>(ref)].text);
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
        (packed != kLongText || RefText(last_ref) == text)) {
      return last_ref;
    }
    Id found = ref_table.Find(hash, [&](const KeyedIdSlot& slot) {
      return slot.key == packed && (packed != kLongText || RefText(slot.id) == text);
    });
    if (found == kNone) {
      CheckRoom(refs.size());
      found = static_cast<Id>(refs.size());
      refs.push_back(Reference{StoreClean(text)});
      ref_table.Insert(hash, {.id = found, .key = packed});
    }
    last_ref = found;
    last_ref_packed = packed;
    return found;
  }

  /// The index in `sources` of a component's library source; kNone where it names no part.
  Id InternSource(std::string_view raw_lib, std::string_view raw_part) {
    const std::string_view part = Clean(raw_part);
    if (part.empty()) return kNone;
    const std::string_view lib = Clean(raw_lib, other_scratch);
    const uint64_t hash = HashPair(HashText(lib), part);
    Id found = source_table.Find(hash, [&](const IdSlot& slot) {
      const LibPart& o = sources[static_cast<size_t>(slot.id)];
      return o.lib == lib && o.part == part;
    });
    if (found == kNone) {
      found = static_cast<Id>(sources.size());
      sources.push_back(LibPart{own_texts.Store(lib), own_texts.Store(part)});
      source_table.Insert(hash, {.id = found});
    }
    return found;
  }

  std::array<TextRef, kTitleSymbolCount> StoreTitle(const SheetRecord& sheet) {
    return {Store(sheet.source),      Store(sheet.date),        Store(sheet.rev),
            Store(sheet.title),       Store(sheet.company),     Store(sheet.comments[0]),
            Store(sheet.comments[1]), Store(sheet.comments[2]), Store(sheet.comments[3])};
  }

  /// Adds the node of reference `ref` and pin number `number`, both free of control characters.
  void AddPin(Id ref, std::string_view number, const NodeRecord& node) {
    CheckRoom(design.pins.size());
    Reference& reference = refs[static_cast<size_t>(ref)];
    ++reference.nodes;
    Pin pin;
    pin.part = reference.part;
    if (pin.part == kNone) {
      pin.part = UnlistedReference(ref);
      ++unlisted_nodes;
    }
    pin.net = current_net;
    pin.name = Store(node.pin_function);
    pin.number = PinNumber(number, Texts(number.size()));
    pin.type = PinTypeCode(node.pin_type);
    Append(design.pins, pin);
    ++design.nets[static_cast<size_t>(current_net)].node_count;
  }

  /// The library pins by their library part and number.
  class LibPinIndex {
   public:
    explicit LibPinIndex(const std::vector<LibPin>& pins);
    /// The first library pin of `lib_part` numbered `number`, or null.
    const LibPin* Find(Id lib_part, std::string_view number) const;

   private:
    static uint64_t Hash(Id lib_part, std::string_view number);
    const std::vector<LibPin>& pins_;
    IdTable<> table_;
  };

  std::vector<Id> ResolveSources() const;
  void FillPartPins();
  void ResolvePin(Pin& pin, std::string_view number, Id lib_part,
                  const LibPinIndex& lib_pin_index) const;
  void SortPinsOfParts(size_t begin, size_t end, const std::vector<Id>& lib_part_of_source,
                       const LibPinIndex& lib_pin_index, std::vector<Duplicate>& duplicates);
  void GatherPartPins(const std::vector<Id>& lib_part_of_source);
  void MergeDuplicates(std::vector<Duplicate>& duplicates);
  void NameNets();
  void ReleaseUnusedPages();
};

DesignBuilder::DesignBuilder() : state_(std::make_unique<State>()) {}

DesignBuilder::~DesignBuilder() = default;
DesignBuilder::DesignBuilder(DesignBuilder&&) noexcept = default;
DesignBuilder& DesignBuilder::operator=(DesignBuilder&&) noexcept = default;

void DesignBuilder::ExpectFileSize(size_t bytes) {
  // Every pin of a KiCad netlist takes a node line of some 60 bytes and its share of the
  // component and library lists, well over 200 bytes a pin in all; the lower bound of 128 sizes
  // the vectors (reserved address space costs nothing until it is used).
  State& s = *state_;
  // Reserving again would move the storage that the faulting in of the first call works in.
  if (s.prefault.started()) return;
  const size_t pins = std::min<size_t>(bytes / 128, std::numeric_limits<Id>::max());
  // Netlists take from some 200 to 1000 bytes a pin, so this count stays near what a design of
  // this size fills. The generated designs of the benchmark (212 bytes a pin) list 0.17 parts
  // and 0.29 nets a pin and hold 21 bytes of text a pin once the short pin numbers are kept in
  // the pins.
  const size_t likely_pins = bytes / 256;
  try {
    // The walks reach the nets and parts from the pins, at random: huge pages spare them a TLB
    // miss on each. A real design has fewer nets and fewer parts than pins, so the pins' bound
    // serves for them too; a file with more of them only grows the vector as it would have
    // without the reserve, without the hint. Finish fills the net nodes and the part pins, one
    // entry a pin.
    for (auto* items : {&s.design.net_nodes, &s.design.part_pins}) {
      items->reserve(pins);
      AdviseHugePagesWithin(*items);
    }
    s.design.pins.reserve(pins);
    s.design.nets.reserve(pins);
    s.design.parts.reserve(pins);
    AdviseHugePagesWithin(s.design.pins);
    AdviseHugePagesWithin(s.design.nets);
    AdviseHugePagesWithin(s.design.parts);
    if (!AddressSpaceLimited()) {
      // The references and the library source of each part too, which would otherwise be
      // copied over at every doubling, and the texts, which would be moved; not where reserved
      // room counts against a limit. No text is longer than the file holds it.
      s.refs.reserve(pins);
      s.part_sources.reserve(pins);
      s.design.texts.Reserve(bytes / 2);
      // Its slots are reached at random, so the table is resident as far as it is used, and
      // room beyond costs nothing: reserved for the likely parts, it need not grow, and each
      // doubling would write a table twice as large and move every reference into it.
      s.ref_table.Reserve(likely_pins / 5);
    }
  } catch (const std::bad_alloc&) {
    // Only a hint: where the system refuses that much room, the storage grows as it fills.
  }

  constexpr size_t kPrefaultFrom = 4 * 1024 * 1024;
  if (bytes < kPrefaultFrom || UsableCores() < 2) return;
  // A sparse file leaves some of the room faulted in unused, which Finish gives back; a dense
  // one fills more and faults the rest in itself.
  const std::array<PageRange, 6> ranges = {
      LeadingPages(s.design.parts, likely_pins / 5),
      LeadingPages(s.design.nets, likely_pins / 3),
      LeadingPages(s.design.pins, likely_pins),
      s.design.texts.PagesAhead(likely_pins * 21),
      LeadingPages(s.design.net_nodes, likely_pins),
      LeadingPages(s.design.part_pins, likely_pins)};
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
  Id& part_id = s.refs[static_cast<size_t>(ref)].part;
  if (part_id == kNone) {
    part_id = static_cast<Id>(s.design.parts.size());
  } else if (s.shared_ref_set.insert(ref).second) {
    // A later part of a taken reference is still a part of the design, but the nodes that
    // name the reference can only mean the first: this one has no pins.
    s.shared_refs.push_back(ref);
  }
  CheckRoom(s.design.parts.size());
  Part part;
  part.reference = s.refs[static_cast<size_t>(ref)].text;
  part.value = s.StoreOptional(component.value);
  part.footprint = s.StoreOptional(component.footprint);
  part.timestamp = component.timestamp.empty() ? s.NoTimestamp() : s.Store(component.timestamp);
  s.Append(s.design.parts, part);
  s.part_sources.push_back(s.InternSource(component.lib, component.part));
}

void DesignBuilder::BeginLibPart(std::string_view lib, std::string_view part) {
  State& s = *state_;
  CheckRoom(s.lib_parts.size());
  s.current_lib_part = static_cast<Id>(s.lib_parts.size());
  const std::string_view own_lib = s.StoreOwn(lib);
  s.lib_parts.push_back(LibPart{own_lib, s.StoreOwn(part)});
}

void DesignBuilder::AddLibPartAlias(std::string_view alias) {
  State& s = *state_;
  if (s.current_lib_part == kNone) return;
  CheckRoom(s.aliases.size());
  s.aliases.emplace_back(s.StoreOwn(alias), s.current_lib_part);
}

void DesignBuilder::AddLibPin(std::string_view number, std::string_view name,
                              std::string_view type) {
  State& s = *state_;
  if (s.current_lib_part == kNone) return;
  CheckRoom(s.lib_pins.size());
  const uint8_t code = PinTypeCode(type);
  const std::string_view own_number = s.StoreOwn(number);
  s.lib_pins.push_back(LibPin{s.current_lib_part, own_number, s.Store(name),
                              code == kPinTypeNotGiven ? uint8_t{kPinTypeUnmapped} : code});
}

void DesignBuilder::BeginNet(int64_t code, std::string_view name) {
  State& s = *state_;
  Net net;
  net.code = code;  // first_node is set at Finish, when the nodes are all in
  if (IsSelfNamed(name)) {
    // Named "N" here; a net that Finish finds with one pin is renamed "U" in place, as its
    // kind tells.
    net.kind = name.starts_with("unconnected-(") ? 'U' : '?';
    char self_name[24];
    const size_t length = FormatSelfName(net.kind == 'U' ? 'U' : 'N', code, self_name);
    net.name = s.StoreClean(std::string_view(self_name, length));
  } else {
    net.name = s.Store(name);
    net.kind = name.front() == '/' ? 'L' : 'P';
  }
  CheckRoom(s.design.nets.size());
  s.current_net = static_cast<Id>(s.design.nets.size());
  s.Append(s.design.nets, net);
}

void DesignBuilder::AddNode(const NodeRecord& node) {
  State& s = *state_;
  if (s.current_net == kNone) return;
  const Id ref = s.InternReference(node.reference);
  s.AddPin(ref, State::Clean(node.pin, s.other_scratch), node);
}

void DesignBuilder::AddNodes(const NodeRecord* nodes, size_t count) {
  State& s = *state_;
  if (s.current_net == kNone) return;
  // The table of references and the references are larger than the cache in a large design,
  // so each lookup waits for memory. A group of nodes goes through in stages, each stage
  // prefetching what the next one needs for all nodes of the group, so that those waits overlap.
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
      __builtin_prefetch(&s.refs[static_cast<size_t>(lookup.ref)]);
    }
    for (size_t k = 0; k < size; ++k) s.AddPin(lookups[k].ref, group[k].pin, group[k]);
  }
}

std::vector<Id> DesignBuilder::State::ResolveSources() const {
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

  std::vector<Id> lib_part_of_source(sources.size(), kNone);
  for (size_t p = 0; p < sources.size(); ++p) {
    const std::string_view lib = sources[p].lib;
    const std::string_view name = sources[p].part;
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
    lib_part_of_source[p] = found;
  }
  return lib_part_of_source;
}

void DesignBuilder::State::FillPartPins() {
  std::vector<Part>& parts = design.parts;
  std::vector<Pin>& pins = design.pins;  // still one for each node
  if (unlisted_nodes > 0) {
    ParallelFor(pins.size(), 256 * 1024, [&](size_t begin, size_t end) {
      for (size_t k = begin; k < end; ++k) {
        Id& part = pins[k].part;
        if (part < kNone) part = refs[static_cast<size_t>(ReferenceOfUnlisted(part))].part;
      }
    });
  }
  // Each reference with nodes is the reference of one part, so the nodes of each part are
  // counted already.
  for (const Reference& ref : refs) parts[static_cast<size_t>(ref.part)].pin_count = ref.nodes;
  // The fill cursors live in an array of their own rather than in the parts, which are larger.
  std::vector<uint32_t> next(parts.size());
  uint32_t first_pin = 0;
  for (size_t p = 0; p < parts.size(); ++p) {
    parts[p].first_pin = next[p] = first_pin;
    first_pin += parts[p].pin_count;
  }
  // The part pins are filled in place, where they stay, each part's in node order. The nodes
  // of a part lie anywhere, so the cursors and the part pins would be reached at random, far
  // beyond the cache in a large design; instead each thread takes the parts of one range,
  // whose cursors and part pins fit its cache, and reads every node in order for them.
  std::vector<Id>& part_pins = design.part_pins;
  part_pins.resize(pins.size());
  ParallelFor(parts.size(), 16 * 1024, [&](size_t begin, size_t end) {
    const auto first = static_cast<Id>(begin);
    const auto count = static_cast<uint32_t>(end - begin);
    for (size_t k = 0; k < pins.size(); ++k) {
      const Id part = pins[k].part;
      if (static_cast<uint32_t>(part - first) < count) {
        part_pins[next[static_cast<size_t>(part)]++] = static_cast<Id>(k);
      }
    }
  });
}

DesignBuilder::State::LibPinIndex::LibPinIndex(const std::vector<LibPin>& pins) : pins_(pins) {
  // First of each key wins, as with components.
  for (size_t i = 0; i < pins.size(); ++i) {
    if (Find(pins[i].lib_part, pins[i].number) == nullptr) {
      table_.Insert(Hash(pins[i].lib_part, pins[i].number), {.id = static_cast<Id>(i)});
    }
  }
}

const LibPin* DesignBuilder::State::LibPinIndex::Find(Id lib_part, std::string_view number) const {
  const Id found = table_.Find(Hash(lib_part, number), [&](const IdSlot& slot) {
    const LibPin& o = pins_[static_cast<size_t>(slot.id)];
    return o.lib_part == lib_part && o.number == number;
  });
  return found != kNone ? &pins_[static_cast<size_t>(found)] : nullptr;
}

uint64_t DesignBuilder::State::LibPinIndex::Hash(Id lib_part, std::string_view number) {
  return HashPair(static_cast<uint64_t>(lib_part), number);
}

void DesignBuilder::State::ResolvePin(Pin& pin, std::string_view number, Id lib_part,
                                      const LibPinIndex& lib_pin_index) const {
  // What the nodes of a pin left open, its library pin gives.
  const LibPin* lib_pin = nullptr;
  if (lib_part != kNone && (pin.name.size == 0 || pin.type == kPinTypeNotGiven)) {
    lib_pin = lib_pin_index.Find(lib_part, number);
  }
  if (pin.name.size == 0 && lib_pin != nullptr) pin.name = lib_pin->name;
  if (pin.name.size == 1 && design.Text(pin.name) == "~") pin.name = {};
  if (pin.type == kPinTypeNotGiven) {
    pin.type = lib_pin != nullptr ? lib_pin->type : uint8_t{kPinTypeUnmapped};
  }
}

void DesignBuilder::State::SortPinsOfParts(size_t begin, size_t end,
                                           const std::vector<Id>& lib_part_of_source,
                                           const LibPinIndex& lib_pin_index,
                                           std::vector<Duplicate>& duplicates) {
  std::vector<Pin>& pins = design.pins;
  std::vector<PinKey> keys;
  // The parts' pins follow one another in the part pins, but their records lie anywhere: the
  // record of the pin kFetchAhead entries on is asked for ahead, so that its wait overlaps
  // the work on the pins before it.
  constexpr size_t kFetchAhead = 16;
  const size_t last_entry = end < design.parts.size() ? design.parts[end].first_pin : pins.size();
  for (size_t p = begin; p < end; ++p) {
    Part& part = design.parts[p];
    if (part.pin_count == 0) continue;
    Id* entries = design.part_pins.data() + part.first_pin;
    keys.resize(part.pin_count);
    for (uint32_t i = 0; i < part.pin_count; ++i) {
      if (part.first_pin + i + kFetchAhead < last_entry) {
        __builtin_prefetch(&pins[static_cast<size_t>(entries[i + kFetchAhead])]);
      }
      const std::string_view number = design.Number(pins[static_cast<size_t>(entries[i])]);
      keys[i] = PinKey{NaturalOrderWord(number), number, entries[i]};
    }
    bool tied = false;
    SortPinsOfPart(keys.data(), keys.data() + keys.size(), tied);
    const Id source = p < part_sources.size() ? part_sources[p] : kNone;
    const Id lib_part = source != kNone ? lib_part_of_source[static_cast<size_t>(source)] : kNone;
    // The nodes of one pin, met in several nets or twice in one, lie side by side now: the
    // first of them stays as the pin, the others are merged into it.
    uint32_t kept = 0;
    for (size_t i = 0; i < keys.size();) {
      Pin& pin = pins[static_cast<size_t>(keys[i].node)];
      size_t j = i + 1;
      for (Id last_net = pin.net; tied && j < keys.size() && keys[j].number == keys[i].number;
           ++j) {
        // The first node that gives a name or a type gives it.
        const Pin& again = pins[static_cast<size_t>(keys[j].node)];
        if (pin.name.size == 0) pin.name = again.name;
        if (pin.type == kPinTypeNotGiven) pin.type = again.type;
        duplicates.push_back(Duplicate{keys[j].node, keys[i].node, again.net == last_net});
        last_net = again.net;
      }
      ResolvePin(pin, keys[i].number, lib_part, lib_pin_index);
      entries[kept++] = keys[i].node;
      i = j;
    }
    if (tied) {
      // Different numbers equal in natural order keep the order their pins were met in.
      const auto number = [&](uint32_t at) {
        return design.Number(pins[static_cast<size_t>(entries[at])]);
      };
      for (uint32_t i = 0; i < kept;) {
        uint32_t j = i + 1;
        while (j < kept && NaturalCompare(number(i), number(j)) == 0) ++j;
        std::sort(entries + i, entries + j);
        i = j;
      }
    }
    part.pin_count = kept;
  }
}

void DesignBuilder::State::GatherPartPins(const std::vector<Id>& lib_part_of_source) {
  FillPartPins();
  const LibPinIndex lib_pin_index(lib_pins);
  // Parts are sorted apart from each other.
  std::vector<Duplicate> duplicates;
  std::mutex duplicates_lock;
  std::atomic<bool> out_of_memory{false};
  ParallelFor(design.parts.size(), 32 * 1024, [&](size_t begin, size_t end) {
    try {
      std::vector<Duplicate> found;
      SortPinsOfParts(begin, end, lib_part_of_source, lib_pin_index, found);
      const std::lock_guard<std::mutex> hold(duplicates_lock);
      duplicates.insert(duplicates.end(), found.begin(), found.end());
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // no exception may leave a thread
    }
  });
  if (out_of_memory) throw std::bad_alloc();

  if (duplicates.empty()) {
    // Every node is a pin of its own, in the place and order it came.
    design.net_nodes.resize(design.pins.size());
    std::iota(design.net_nodes.begin(), design.net_nodes.end(), Id{0});
  } else {
    MergeDuplicates(duplicates);
  }
  uint32_t first_node = 0;
  for (Net& net : design.nets) {
    net.first_node = first_node;
    first_node += net.node_count;
  }
}

void DesignBuilder::State::MergeDuplicates(std::vector<Duplicate>& duplicates) {
  std::vector<Pin>& pins = design.pins;
  std::vector<Id>& part_pins = design.part_pins;
  std::vector<Id>& net_nodes = design.net_nodes;
  const size_t nodes = pins.size();
  std::sort(duplicates.begin(), duplicates.end(),
            [](const Duplicate& a, const Duplicate& b) { return a.node < b.node; });
  // Pins keep the order of their first nodes; a node that repeats a pin in a net of its own
  // lists it there, one that repeats it in a net that lists it already is left out.
  std::vector<Id> pin_of_node(nodes);
  net_nodes.clear();
  Id next_pin = 0;
  size_t d = 0;
  for (size_t k = 0; k < nodes; ++k) {
    if (d < duplicates.size() && static_cast<size_t>(duplicates[d].node) == k) {
      const Id pin = pin_of_node[static_cast<size_t>(duplicates[d].first)];
      pin_of_node[k] = pin;
      if (duplicates[d].dropped) {
        --design.nets[static_cast<size_t>(pins[k].net)].node_count;
      } else {
        net_nodes.push_back(pin);
      }
      ++d;
      continue;
    }
    pin_of_node[k] = next_pin;
    pins[static_cast<size_t>(next_pin)] = pins[k];  // never ahead of k, so not yet read
    net_nodes.push_back(next_pin);
    ++next_pin;
  }
  pins.resize(static_cast<size_t>(next_pin));
  // The part pins close up over the nodes merged away, each part's range moving towards the
  // start.
  uint32_t at = 0;
  for (Part& part : design.parts) {
    const uint32_t from = part.first_pin;
    part.first_pin = at;
    for (uint32_t i = 0; i < part.pin_count; ++i) {
      part_pins[at++] = pin_of_node[static_cast<size_t>(part_pins[from + i])];
    }
  }
  part_pins.resize(at);
}

void DesignBuilder::State::NameNets() {
  for (Net& net : design.nets) {
    if (net.kind != '?') continue;
    // KiCad 5 and older name an unconnected pin's net "Net-(...)" too; one pin tells it apart.
    net.kind = net.node_count == 1 ? 'U' : 'N';
    if (net.kind == 'U') design.texts.Bytes(net.name)[0] = 'U';
  }
}

void DesignBuilder::State::ReleaseUnusedPages() {
  // Only pages faulted in ahead can be there unused.
  ReleasePagesBeyond(design.parts, design.parts.size());
  ReleasePagesBeyond(design.nets, design.nets.size());
  ReleasePagesBeyond(design.pins, design.pins.size());
  ReleasePagesBeyond(design.net_nodes, design.net_nodes.size());
  ReleasePagesBeyond(design.part_pins, design.part_pins.size());
  design.texts.ReleaseUnusedPages();
}

Design DesignBuilder::Finish(std::vector<std::string>& warnings) {
  State& s = *state_;
  s.prefault.Stop();
  if (s.have_root_sheet) {
    s.design.title = s.root_title;
  } else if (s.have_sheet) {
    s.design.title = s.first_title;
  }

  for (const Id ref : s.shared_refs) {
    warnings.push_back("WARNING: Reference '" + std::string(s.RefText(ref)) +
                       "' is given to more than one part; annotate the schematic");
  }
  // References that only nodes name become parts after the listed ones, in the order met.
  for (Reference& ref : s.refs) {
    if (ref.part != kNone) continue;
    ref.part = static_cast<Id>(s.design.parts.size());
    Part part;
    part.reference = ref.text;
    part.timestamp = s.NoTimestamp();
    s.design.parts.push_back(part);
    warnings.push_back("WARNING: Part '" + std::string(s.design.Text(part.reference)) +
                       "' is not in the component list");
  }
  // The lookup table is done with; give its memory back before the part pins need theirs.
  s.ref_table = ReferenceTable();

  s.GatherPartPins(s.ResolveSources());
  s.NameNets();
  s.ReleaseUnusedPages();

  Design design = std::move(s.design);
  state_ = std::make_unique<State>();
  return design;
}

}  // namespace quorbel
