// gen-design: writes a synthetic KiCad netlist of a given number of pins, the same bytes for the
// same seed, in the S-expression layout of KiCad 6 to 9 (version E, every atom quoted) or in the
// XML layout. The designs are shaped like real boards: mostly small passives, a few large ICs
// with grid-array pin numbers, wide power nets, many short signal nets, single-pin unconnected
// nets, self-named and hierarchical nets, and some texts long enough to trip the formats'
// width warnings.

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// xoshiro256** seeded through splitmix64: fast, and the same stream on every platform.
class Random {
 public:
  // The state words are four successive outputs of the seed mixer. The mixing is one-to-one and
  // its four inputs differ, so at most one word can be zero. That matters because a generator of
  // this kind never leaves an all-zero state; seed 0 therefore works like any other.
  explicit Random(uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  // The result is computed from the state before it advances. The xor steps feed on one another,
  // so their order is part of the stream: swapping two of them changes the numbers a given seed
  // yields, and with them the design.
  uint64_t Next() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  /// Uniform in [0, bound) (bound > 0); the slight bias of the multiply is irrelevant here.
  uint32_t Below(uint32_t bound) {
    // Scales the top 32 bits into the range: if they are 0x80000000 and the bound is 10000, the
    // product is 10000 * 2^31 and the shift leaves 5000. Both factors are below 2^32, so the
    // product fits 64 bits. One number of the stream is used up even when the bound is 1.
    return static_cast<uint32_t>(((Next() >> 32) * bound) >> 32);
  }
  /// Uniform in [0, 10000): probabilities are given in hundredths of a percent.
  uint32_t Permyriad() { return Below(10000); }

 private:
  // Needs k between 1 and 63; with 0 the right shift would be by 64, which is undefined.
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state_[4];
};

enum class Format { kSexpr, kXml };

// How a part type numbers its pins.
enum class Numbering : uint8_t {
  kNumeric,    // 1, 2, 3, ...
  kGrid,       // A1, A2, ..., B1, ... with the row letters of grid arrays
  kFixed,      // a single pin with a given number
};

// What a part type's pins are called, which decides their names and electrical types.
enum class PinStyle : uint8_t { kPassive, kTransistor, kOpAmp, kLogic, kMcu, kFpga, kConnector };

// LibPart keeps a pointer to its row, so rows must outlive every Design; the ones here are static.
// Build counts the values by walking to the null end and draws one of them, so each list needs at
// least one entry before the null.
struct PartType {
  const char* prefix;       // reference prefix
  const char* lib;
  const char* part;         // library part name; connectors append their pin count
  const char* description;
  const char* footprint;
  const char* fp_filter;
  const char* const* values;  // null-ended list the instances pick from
  PinStyle style;
  Numbering numbering;
  // Zero also makes Build and Footprint append the pin count to the names, and makes Value return
  // the part name instead of a listed value.
  uint32_t pins;            // 0: chosen per instance (connectors)
  // Must be nonzero for kGrid, since PinNumber divides by it.
  uint32_t columns;         // of a grid array
  // Measured against the sum of the table, 9423: a weight of 3500 is drawn for about 37% of the
  // parts.
  uint32_t weight;          // relative frequency among instances
};

const char* const kResistorValues[] = {"10k", "4.7k", "1k", "100R", "22R", "47k", "100k",
                                       "2.2k", "0R", "330R", "1M", "10k 1% 0.1W", nullptr};
const char* const kCapacitorValues[] = {"100nF", "10uF", "1uF", "22pF", "4.7uF", "10nF",
                                        "100uF 6.3V", nullptr};
const char* const kInductorValues[] = {"10uH", "4.7uH", "Ferrite_Bead_600R@100MHz", nullptr};
const char* const kLedValues[] = {"LED_Green", "LED_Red", "LED_Blue_Super_Bright_470nm_3.2V",
                                  nullptr};
const char* const kTransistorValues[] = {"BC847", "2N7002", "MMBT3904", nullptr};
const char* const kOpAmpValues[] = {"LM358", "TLV9062IDR", nullptr};
const char* const kLogicValues[] = {"74HC14", "74LVC1G125_Single_Bus_Buffer_Gate", nullptr};
const char* const kMuxValues[] = {"74HC4051", "CD4067BM96_16-Channel_Analog_Mux", nullptr};
const char* const kMcuValues[] = {"STM32F405RGT6", nullptr};
const char* const kMcu144Values[] = {"STM32F429ZIT6_ARM_Cortex-M4_MCU_180MHz", nullptr};
const char* const kFpgaValues[] = {"XC7A200T-2FBG676C_Artix-7_FPGA", nullptr};
const char* const kFpga1000Values[] = {"XCKU040-2FFVA1156E_Kintex_UltraScale_FPGA", nullptr};
const char* const kConnectorValues[] = {"Conn", nullptr};
const char* const kTestPointValues[] = {"TestPoint", nullptr};

// The order of the rows carries meaning. The weighted draw walks them from the top, kConnectorType
// is a position in them, and the reference counter of a prefix belongs to the first row that has
// it. Moving or adding a row also changes the design a seed gives.
const PartType kPartTypes[] = {
    {"R", "Device", "R", "Resistor", "Resistor_SMD:R_0603_1608Metric", "R_*", kResistorValues,
     PinStyle::kPassive, Numbering::kNumeric, 2, 0, 3500},
    {"C", "Device", "C", "Unpolarized capacitor <1uF & X7R", "Capacitor_SMD:C_0402_1005Metric",
     "C_*", kCapacitorValues, PinStyle::kPassive, Numbering::kNumeric, 2, 0, 3000},
    {"L", "Device", "L", "Inductor", "Inductor_SMD:L_0805_2012Metric", "Choke_* *Coil* Inductor_*",
     kInductorValues, PinStyle::kPassive, Numbering::kNumeric, 2, 0, 300},
    {"D", "Device", "LED", "Light emitting diode", "LED_SMD:LED_0603_1608Metric", "LED* LED_SMD:*",
     kLedValues, PinStyle::kPassive, Numbering::kNumeric, 2, 0, 400},
    {"Q", "Transistor_FET", "2N7002", "N-channel MOSFET, SOT-23", "Package_TO_SOT_SMD:SOT-23",
     "SOT?23*", kTransistorValues, PinStyle::kTransistor, Numbering::kNumeric, 3, 0, 600},
    {"U", "Amplifier_Operational", "LM358", "Dual operational amplifier, SOIC-8",
     "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", "SOIC*3.9x4.9mm*P1.27mm*", kOpAmpValues,
     PinStyle::kOpAmp, Numbering::kNumeric, 8, 0, 600},
    {"U", "74xx", "74HC14", "Hex Schmitt trigger inverter", "Package_SO:SOIC-14_3.9x8.7mm_P1.27mm",
     "SOIC*3.9x8.7mm*P1.27mm*", kLogicValues, PinStyle::kLogic, Numbering::kNumeric, 14, 0, 300},
    {"U", "Analog_Switch", "CD4051B", "8-channel analog multiplexer",
     "Package_SO:TSSOP-16_4.4x5mm_P0.65mm", "TSSOP*4.4x5mm*P0.65mm*", kMuxValues,
     PinStyle::kLogic, Numbering::kNumeric, 16, 0, 300},
    {"J", "Connector_Generic", "Conn_01x", "Generic connector, single row, \"pin header\"",
     "Connector_PinHeader_2.54mm:PinHeader_1x", "Connector*:*_1x??_*", kConnectorValues,
     PinStyle::kConnector, Numbering::kNumeric, 0, 0, 300},
    {"U", "MCU_ST_STM32F4", "STM32F405RGTx", "ARM Cortex-M4 MCU, 1024KB flash, LQFP-64",
     "Package_QFP:LQFP-64_10x10mm_P0.5mm", "LQFP*10x10mm*P0.5mm*", kMcuValues, PinStyle::kMcu,
     Numbering::kNumeric, 64, 0, 80},
    {"U", "MCU_ST_STM32F4", "STM32F429ZITx", "ARM Cortex-M4 MCU, 2048KB flash, LQFP-144",
     "Package_QFP:LQFP-144_20x20mm_P0.5mm", "LQFP*20x20mm*P0.5mm*", kMcu144Values,
     PinStyle::kMcu, Numbering::kNumeric, 144, 0, 30},
    {"U", "FPGA_Xilinx_Artix7", "XC7A200T-FBG676", "Artix 7 FPGA, FBG676",
     "Package_BGA:Xilinx_FBG676", "*FBG676*", kFpgaValues, PinStyle::kFpga, Numbering::kGrid,
     676, 26, 8},
    {"U", "FPGA_Xilinx_Kintex", "XCKU040-FFVA1000", "Kintex UltraScale FPGA, 1000 balls",
     "Package_BGA:BGA-1000_33.0x33.0mm_Layout40x25_P0.8mm", "*BGA*1000*", kFpga1000Values,
     PinStyle::kFpga, Numbering::kGrid, 1000, 40, 5},
};
constexpr uint32_t kTypeCount = sizeof(kPartTypes) / sizeof(kPartTypes[0]);
// Position of the "J" row, counted from 0: R, C, L, D, Q and three U rows stand before it. It must
// follow that row if the table changes, because Build relies on it both for the last part and for
// long references.
constexpr uint32_t kConnectorType = 8;
// Two types that are not drawn by weight: the pad that takes up a last odd pin, and the part of
// the gap design.
const PartType kTestPointType = {"TP", "Connector", "TestPoint", "test point", "TestPoint:TestPoint_Pad_D1.0mm",
                                 "Pin* Test*", kTestPointValues, PinStyle::kConnector,
                                 Numbering::kNumeric, 1, 0, 0};
const char* const kGapValues[] = {"GAP", nullptr};
const PartType kGapType = {"J", "Connector", "Conn_Gap", "one pin far from the first",
                           "Connector:Gap", "*", kGapValues, PinStyle::kConnector,
                           Numbering::kFixed, 1, 0, 0};

// The row letters of grid arrays: no I, O, Q, S, X or Z, and AA, AB, ... after Y.
constexpr char kGridLetters[] = "ABCDEFGHJKLMNPRTUVWY";
// One less than the array size, to leave out the terminating null: 20 letters.
constexpr uint32_t kGridLetterCount = sizeof(kGridLetters) - 1;

// Writes one or two letters without a terminator and returns how many. Row 19 is "Y", row 20 "AA",
// row 39 "AY" and row 40 "BA". The 26 rows of the 676-pin part thus end at "AF". The first letter
// wraps around, so names are distinct up to row 419 and start over at "AA" with row 420.
size_t GridRowName(uint32_t row, char* out) {
  if (row < kGridLetterCount) {
    out[0] = kGridLetters[row];
    return 1;
  }
  row -= kGridLetterCount;
  out[0] = kGridLetters[(row / kGridLetterCount) % kGridLetterCount];
  out[1] = kGridLetters[row % kGridLetterCount];
  return 2;
}

// The digits come out lowest first and are then reversed into `out`. The loop body runs once even
// for 0, which gives "0". A 64-bit value has at most 20 digits. No terminator is written, so
// callers must use the returned length.
size_t FormatUnsigned(uint64_t value, char* out) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

// A count in at least two digits, as connector names give it ("Conn_01x04").
std::string TwoDigits(uint32_t count) {
  // 4 gives "04", while 40 and 120 stay as they are.
  return (count < 10 ? "0" : "") + std::to_string(count);
}

// Pin `index` (from 0) of a type, as the netlist numbers it. Gives the length.
size_t PinNumber(const PartType& type, uint32_t index, uint32_t fixed_number, char* out) {
  switch (type.numbering) {
    case Numbering::kGrid: {
      const size_t n = GridRowName(index / type.columns, out);
      return n + FormatUnsigned(index % type.columns + 1, out + n);
    }
    case Numbering::kFixed:
      return FormatUnsigned(fixed_number, out);
    case Numbering::kNumeric:
      break;
  }
  return FormatUnsigned(index + 1, out);
}

enum class Power : uint8_t { kNone, kGround, kSupply };

struct PinInfo {
  std::string name;
  const char* type;
  Power power = Power::kNone;
};

// Gives the name and electrical type of pin `index`, counted from 0, in a part of `pins` pins. The
// power field is what Build looks at first to choose a net, so a supply or ground pin needs it set
// in addition to the name.
PinInfo PinOf(const PartType& type, uint32_t index, uint32_t pins) {
  static const char* const kMcuPorts = "ABCDEFG";
  switch (type.style) {
    case PinStyle::kPassive:
    case PinStyle::kConnector:
      return {type.style == PinStyle::kConnector ? "Pin_" + std::to_string(index + 1) : "",
              "passive"};
    case PinStyle::kTransistor: {
      static const char* const kNames[] = {"G", "S", "D"};
      return {kNames[index % 3], index == 0 ? "input" : "passive"};
    }
    case PinStyle::kOpAmp: {
      // These tables have eight entries and are indexed directly, so a type of this style may not
      // have more than eight pins.
      static const char* const kNames[] = {"OUT_A", "IN_A-", "IN_A+", "V-",
                                           "IN_B+", "IN_B-", "OUT_B", "V+"};
      static const char* const kTypes[] = {"output", "input",  "input",    "power_in",
                                           "input",  "input",  "output",   "power_in"};
      const Power power = index == 3 ? Power::kGround : index == 7 ? Power::kSupply : Power::kNone;
      return {kNames[index], kTypes[index], power};
    }
    case PinStyle::kLogic:
      // Ground is the last pin of the first half and supply the last pin of all: with 14 pins
      // these are indexes 6 and 13, pins 7 and 14. The rest alternate between input and output:
      // A1, Y1, A2, Y2 and so on.
      if (index == pins / 2 - 1) return {"GND", "power_in", Power::kGround};
      if (index == pins - 1) return {"VCC", "power_in", Power::kSupply};
      return {(index % 2 ? "Y" : "A") + std::to_string(index / 2 + 1),
              index % 2 ? "output" : "input"};
    case PinStyle::kMcu:
      // Each run of 16 pins has a ground at offset 11 and a supply at offset 12, so 64 pins have
      // four of each. These tests must come before the naming below: index 75 is a ground by this
      // rule but also a multiple of 5, which would make it a port pin.
      if (index % 16 == 11) return {"VSS", "power_in", Power::kGround};
      if (index % 16 == 12) return {"VDD", "power_in", Power::kSupply};
      if (index == 6) return {"NRST", "input"};
      // Index 5, for example, becomes "PA5/USART6_TX/TIM6_CH1".
      if (index % 5 == 0) {
        // The alternate functions make names too long for narrow pin-name columns.
        return {std::string("P") + kMcuPorts[(index / 16) % 7] + std::to_string(index % 16) +
                    "/USART" + std::to_string(index % 6 + 1) + "_TX/TIM" +
                    std::to_string(index % 14 + 1) + "_CH1",
                "bidirectional"};
      }
      // The letter changes every 16 pins and the number is the offset in that run: index 17 is
      // "PB1". After seven letters it wraps, so on the 144-pin part index 112 is on port A again.
      // Pin names are therefore not unique within a part; pin numbers are.
      return {std::string("P") + kMcuPorts[(index / 16) % 7] + std::to_string(index % 16),
              "bidirectional"};
    case PinStyle::kFpga:
      // The first matching rule wins. Index 76 fits both the ground and the supply pattern and
      // becomes ground; index 13 fits both ground and no_connect and is ground too, so the first
      // NC pin is index 110.
      if (index % 9 == 4) return {"GND", "power_in", Power::kGround};
      if (index % 23 == 7) return {"VCCINT", "power_in", Power::kSupply};
      if (index % 97 == 13) return {"NC", "no_connect"};
      // Index 0 gives "IO_L1P_T0_12", an input, and index 1 gives "IO_L2N_T1_MRCC_13",
      // bidirectional.
      return {"IO_L" + std::to_string(index % 24 + 1) + (index % 2 ? "N" : "P") + "_T" +
                  std::to_string(index % 4) + (index % 4 == 1 ? "_MRCC_" : "_") +
                  std::to_string(12 + index % 5),
              index % 3 == 0 ? "input" : "bidirectional"};
  }
  return {"", "passive"};
}

// The library part of one type and pin count, with its pins' names and types.
struct LibPart {
  // Points into the static tables, not into the Design, so it stays valid when the Design is
  // moved.
  const PartType* type;
  uint32_t pins;
  std::string part;
  std::vector<PinInfo> pin_info;
  std::string pin_numbers;           // all numbers back to back
  std::vector<uint32_t> number_end;  // end of each number in pin_numbers
  std::string_view Number(uint32_t pin) const {
    // A number starts where the one before it ends. For "A1A2" the ends are 2 and 4, so pin 1
    // begins at 2 and has length 2. The view points into pin_numbers and is valid only while this
    // LibPart stays in place and unchanged.
    const uint32_t begin = pin == 0 ? 0 : number_end[pin - 1];
    return std::string_view(pin_numbers).substr(begin, number_end[pin] - begin);
  }
};

struct Part {
  // Index into Design::lib_parts.
  uint32_t lib_part;
  uint32_t first_pin;   // index of its first pin among all pins
  // Counted from 1 among the parts that share a reference prefix.
  uint32_t ref_number;
  uint16_t value;       // index into the type's values
  uint16_t sheet;
  // Takes a different prefix and its own counter, so that long references cannot collide with the
  // ordinary "J" ones.
  bool long_ref;
};

// A net owns the slice of Design::nodes that starts at first_node and has node_count entries.
// Build creates nets with both set to 0 and fills them in after every pin has been assigned.
struct Net {
  uint32_t first_node;  // into Design::nodes
  uint32_t node_count;
  enum Kind : uint8_t { kPower, kSelfNamed, kUnconnected, kLabel, kGlobal } kind;
  uint32_t label;       // power: index of the power name; label/global: running number
};

// Parts, pins and nets refer to one another by index. A pin is just a number counted over the
// whole design, and the pins of a part are consecutive, so pin_part[pin] finds the part and `pin -
// first_pin` the position in it. That position then selects the name and number in the LibPart.
struct Design {
  uint64_t seed = 0;
  std::vector<LibPart> lib_parts;
  std::vector<Part> parts;
  std::vector<uint32_t> pin_part;   // part of each pin
  std::vector<Net> nets;
  std::vector<uint32_t> nodes;      // pins, grouped by net
  uint32_t sheets = 1;
};

// Build assigns pins by position: 0 is ground, 1 the usual supply, 2 and 3 the rarer ones. The
// number of names must equal kPowerNets.
constexpr const char* kPowerNames[] = {"GND", "+3V3", "+5V", "+1V8"};
constexpr uint32_t kPowerNets = 4;
// NetName splits the running number by 8, the number of stems here; both places must change
// together.
constexpr const char* kLabelStems[] = {"DATA", "ADDR", "SPI_MOSI", "I2C_SDA", "UART_TX", "EN",
                                       "CLK_OUT", "ADC_IN"};

// Builds the parts, their pins and the nets. `gap_pin` nonzero makes the one-part gap design.
Design Build(uint64_t pin_target, uint64_t seed, uint32_t gap_pin) {
  Design design;
  design.seed = seed;
  // Every choice below draws from this one stream, so the order and number of draws decide the
  // design. An added, removed or moved draw changes everything that comes after it for the same
  // seed.
  Random random(seed);

  // One library part per type and pin count, made when first needed.
  std::vector<int32_t> lib_part_of[kTypeCount + 2];
  // Returns the index of the library part for this type and pin count. There is one vector per
  // type slot, indexed by pin count, in which -1 means not made yet. The two slots beyond the
  // table are for the test point and the gap part.
  auto lib_part_index = [&](const PartType* type, uint32_t type_slot, uint32_t pins) {
    auto& slots = lib_part_of[type_slot];
    if (slots.size() <= pins) slots.resize(pins + 1, -1);
    if (slots[pins] < 0) {
      LibPart lib_part{type, pins, type->part, {}, {}, {}};
      if (type->pins == 0) {
        lib_part.part += TwoDigits(pins);
      }
      char number[16];
      for (uint32_t pin = 0; pin < pins; ++pin) {
        lib_part.pin_info.push_back(PinOf(*type, pin, pins));
        // `gap_pin` has an effect only for the kFixed type; the others number by position.
        lib_part.pin_numbers.append(number, PinNumber(*type, pin, gap_pin, number));
        lib_part.number_end.push_back(static_cast<uint32_t>(lib_part.pin_numbers.size()));
      }
      slots[pins] = static_cast<int32_t>(design.lib_parts.size());
      design.lib_parts.push_back(std::move(lib_part));
    }
    return static_cast<uint32_t>(slots[pins]);
  };

  uint32_t total_weight = 0;
  for (const auto& type : kPartTypes) total_weight += type.weight;

  uint32_t ref_counters[kTypeCount + 2] = {};
  uint32_t long_ref_counter = 0;
  // The reference counters are per prefix, not per type: all ICs are U.
  auto ref_slot = [](const PartType* type) -> uint32_t {
    for (uint32_t i = 0; i < kTypeCount; ++i) {
      // Finds the first row with the same prefix, so the counter of that row serves all rows that
      // share it. Without this, two kinds of IC could both be called U1.
      if (std::strcmp(kPartTypes[i].prefix, type->prefix) == 0) return i;
    }
    return type == &kTestPointType ? kTypeCount : kTypeCount + 1;
  };

  // The gap design has a single pin, whatever count was asked for.
  if (gap_pin != 0) pin_target = 1;
  design.pin_part.reserve(pin_target);
  // One sheet per 4000 pins, from 1 to 64: 10000 pins give 2 sheets, and from 256000 pins on it
  // stays at 64.
  design.sheets = static_cast<uint32_t>(std::clamp<uint64_t>(pin_target / 4000, 1, 64));

  uint64_t pins_made = 0;
  // Adds parts until the pin count is met exactly. A part that would go past the target is
  // replaced below by one that fits, so pins_made never exceeds pin_target and the subtraction
  // cannot wrap.
  while (pins_made < pin_target) {
    const uint64_t left = pin_target - pins_made;
    const PartType* type = nullptr;
    uint32_t slot = 0;
    uint32_t pins = 0;
    if (gap_pin != 0) {
      type = &kGapType;
      slot = kTypeCount + 1;
      pins = 1;
    } else {
      // Walks the rows, taking off each weight until the roll falls inside one. A roll of 6600
      // leaves 3100 after R and 100 after C, which is below 300, so it picks L. The roll is below
      // the sum of the weights, so the loop always stops at a row.
      uint32_t roll = random.Below(total_weight);
      for (slot = 0; slot < kTypeCount; ++slot) {
        if (roll < kPartTypes[slot].weight) break;
        roll -= kPartTypes[slot].weight;
      }
      type = &kPartTypes[slot];
      // Connectors get 2 to 40 pins.
      pins = type->pins != 0 ? type->pins : 2 + random.Below(39);
      if (pins > left) {
        // The last part takes up exactly the pins that are left.
        if (left >= 2) {
          // A connector can have any number of pins, so it also takes a large remainder: if a
          // 1000-pin part is drawn with 500 pins left, a 500-pin connector is made instead. A
          // single pin is left to the test point, as the smallest drawn part has two.
          slot = kConnectorType;
          type = &kPartTypes[slot];
        } else {
          slot = kTypeCount;
          type = &kTestPointType;
        }
        pins = static_cast<uint32_t>(left);
      }
    }
    Part part{};
    part.lib_part = lib_part_index(type, slot, pins);
    part.first_pin = static_cast<uint32_t>(pins_made);
    uint32_t value_count = 0;
    while (type->values[value_count] != nullptr) ++value_count;
    // Drawn for every part, even for connectors, where Value does not use it.
    part.value = static_cast<uint16_t>(random.Below(value_count));
    part.sheet = static_cast<uint16_t>(random.Below(design.sheets));
    // A few connectors carry references too long for a narrow reference column.
    part.long_ref = slot == kConnectorType && random.Below(40) == 0;
    part.ref_number = part.long_ref ? ++long_ref_counter : ++ref_counters[ref_slot(type)];
    const uint32_t index = static_cast<uint32_t>(design.parts.size());
    design.parts.push_back(part);
    // Appends the pins in one run, which keeps the pins of a part consecutive as first_pin
    // requires.
    design.pin_part.insert(design.pin_part.end(), pins, index);
    pins_made += pins;
  }

  // Nets: power pins go to their supply, other pins to a wide power net now and then, a few stay
  // unconnected, and the rest are shuffled and cut into short signal nets.
  const uint32_t pin_count = static_cast<uint32_t>(design.pin_part.size());
  std::vector<uint32_t> pin_net(pin_count);
  std::vector<uint32_t> pool;
  pool.reserve(pin_count);
  // These take net indexes 0 to 3, which the assignments below use as plain numbers. They exist
  // even if no pin ends up on them.
  for (uint32_t i = 0; i < kPowerNets; ++i) {
    design.nets.push_back({0, 0, Net::kPower, i});
  }
  for (uint32_t pin = 0; pin < pin_count; ++pin) {
    const Part& part = design.parts[design.pin_part[pin]];
    const LibPart& lib_part = design.lib_parts[part.lib_part];
    const PinInfo& info = lib_part.pin_info[pin - part.first_pin];
    // Drawn once for each pin, including those whose net is already settled by their type. Pins
    // that carry no power role share the ranges: below 700 ground (7%), below 1000 a supply (3%),
    // below 1300 unconnected (3%), the rest signals.
    const uint32_t roll = random.Permyriad();
    if (gap_pin != 0) {
      pin_net[pin] = static_cast<uint32_t>(design.nets.size());
      design.nets.push_back({0, 0, Net::kLabel, 0});
    } else if (info.power == Power::kGround || (info.power == Power::kNone && roll < 700)) {
      // The test for kNone above keeps a supply pin with a low roll from landing on ground.
      pin_net[pin] = 0;
    } else if (info.power == Power::kSupply || roll < 1000) {
      // Seven rolls in eight take net 1, "+3V3". The others pick by the parity of roll / 8: 800
      // gives 100, even, so net 2 "+5V"; 808 gives 101, odd, so net 3 "+1V8".
      pin_net[pin] = 1 + (roll % 8 == 0 ? 1 + roll / 8 % 2 : 0);
    } else if (roll < 1300 || std::strcmp(info.type, "no_connect") == 0) {
      // Each such pin gets a net of its own, whose index is the size of the list just before the
      // push.
      pin_net[pin] = static_cast<uint32_t>(design.nets.size());
      design.nets.push_back({0, 0, Net::kUnconnected, 0});
    } else {
      pool.push_back(pin);
    }
  }
  // Fisher-Yates shuffle from the end: each place swaps with a random one at or before it. The
  // pool was filled in pin order, so without this the nets would join mostly neighbouring pins of
  // the same part.
  for (size_t i = pool.size(); i > 1; --i) {
    std::swap(pool[i - 1], pool[random.Below(static_cast<uint32_t>(i))]);
  }
  uint32_t label_counter = 0;
  for (size_t i = 0; i < pool.size();) {
    const uint32_t roll = random.Permyriad();
    // Gives 2 pins in 45% of the nets, 3 in 25%, 4 in 18% and 5 in 12%.
    size_t size = roll < 4500 ? 2 : roll < 7000 ? 3 : roll < 8800 ? 4 : 5;
    // Takes the whole remainder if the chosen size would leave fewer than two pins, or if there
    // are not enough. With 6 pins left and a size of 5, the net gets all 6, the largest possible.
    // A one-pin signal net arises only when the pool itself holds one pin.
    if (pool.size() - i < size + 2) size = pool.size() - i;  // no one-pin net at the end
    const uint32_t kind_roll = random.Permyriad();
    // 55% are named after a pin, 33% are sheet labels and 12% are global.
    const Net::Kind kind = kind_roll < 5500   ? Net::kSelfNamed
                           : kind_roll < 8800 ? Net::kLabel
                                              : Net::kGlobal;
    const uint32_t net = static_cast<uint32_t>(design.nets.size());
    // Labels and globals share one counter, so a number is never used twice; self-named nets need
    // none.
    design.nets.push_back({0, 0, kind, kind == Net::kSelfNamed ? 0 : label_counter++});
    for (size_t k = 0; k < size; ++k) pin_net[pool[i + k]] = net;
    i += size;
  }
  pool = {};

  // Each net lists its nodes in pin order, which is reference order within a type, as KiCad does.
  for (uint32_t pin = 0; pin < pin_count; ++pin) ++design.nets[pin_net[pin]].node_count;
  // Turns the counts into slices: counts 2, 0, 3 give starts 0, 2, 2. The count is set back to
  // zero because the next pass uses it as the write position within the slice, and it ends at its
  // old value.
  uint32_t offset = 0;
  for (auto& net : design.nets) {
    net.first_node = offset;
    offset += net.node_count;
    net.node_count = 0;
  }
  design.nodes.resize(pin_count);
  for (uint32_t pin = 0; pin < pin_count; ++pin) {
    Net& net = design.nets[pin_net[pin]];
    // Pins are visited in rising order, so the nodes of each net are sorted, and NetName can take
    // the first as the lowest pin.
    design.nodes[net.first_node + net.node_count++] = pin;
  }
  // A power net that no pin reached is left out.
  design.nets.erase(std::remove_if(design.nets.begin(), design.nets.end(),
                                   [](const Net& net) { return net.node_count == 0; }),
                    design.nets.end());
  // Removing nets shifts the positions that pin_net held, so pin_net must not be used from here
  // on. The slices stay right, as an empty net covers no nodes. In the gap design all four power
  // nets go and one net remains, which NetName tests for.
  return design;
}

// Output in large blocks through one buffer.
class Writer {
 public:
  // The spare room lets the buffer go somewhat past a block before the next flush without
  // reallocating. The file is not owned: the caller closes it, after this object has flushed.
  explicit Writer(FILE* file) : file_(file) { buffer_.reserve(kBlock + 4096); }
  ~Writer() { Flush(); }
  // The check comes after the append, so a text is never split, and the buffer can exceed a block
  // by the length of one text.
  void Put(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) Flush();
  }
  // Does not check the size; the next text put does, so a run of single characters only grows the
  // buffer.
  void Put(char c) { buffer_.push_back(c); }
  void PutNumber(uint64_t value) {
    char digits[24];
    buffer_.append(digits, FormatUnsigned(value, digits));
  }
  void Flush() {
    // A short write is remembered rather than reported at once, and output goes on. The buffer is
    // emptied either way, so the failed block is not tried again.
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      ok_ = false;
    }
    buffer_.clear();
  }
  // Covers only what has been flushed, so call Flush first.
  bool ok() const { return ok_; }
  std::string& raw() { return buffer_; }

 private:
  static constexpr size_t kBlock = 1 << 20;
  FILE* file_;
  std::string buffer_;
  bool ok_ = true;
};

// Writes texts quoted and escaped for the chosen format: "..." with \" and \\ for S-expressions,
// the five entities for XML (the caller writes the quotes of an XML attribute).
class Emitter {
 public:
  Emitter(Writer& out, Format format) : out_(out), format_(format) {}

  // The quotes are part of the text in S-expressions but not in XML, where Attribute adds them and
  // element content has none.
  void Text(std::string_view text) {
    if (format_ == Format::kSexpr) {
      out_.Put('"');
      for (char c : text) {
        // For example, the connector description holds \"pin header\", whose quotes would
        // otherwise end the string early.
        if (c == '"' || c == '\\') out_.Put('\\');
        out_.Put(c);
      }
      out_.Put('"');
    } else {
      for (char c : text) {
        switch (c) {
          case '&': out_.Put("&amp;"); break;
          case '<': out_.Put("&lt;"); break;
          case '>': out_.Put("&gt;"); break;
          case '"': out_.Put("&quot;"); break;
          default: out_.Put(c);
        }
      }
    }
  }
  /// (name "text") or name="text" (with a leading space).
  void Attribute(std::string_view name, std::string_view text) {
    if (format_ == Format::kSexpr) {
      out_.Put(" (");
      out_.Put(name);
      out_.Put(' ');
      Text(text);
      out_.Put(')');
    } else {
      out_.Put(' ');
      out_.Put(name);
      out_.Put("=\"");
      Text(text);
      out_.Put('"');
    }
  }
  /// A leaf element on a line of its own: (name "text") or <name>text</name>; an empty text
  /// gives (name) or <name/>.
  void Leaf(int indent, std::string_view name, std::string_view text, bool close_line = true) {
    // In S-expressions the line break comes before an element, from Indent; in XML it comes after
    // it. That is why only the XML branch ends its line below, and why `close_line` has no effect
    // on S-expressions.
    Indent(indent);
    if (format_ == Format::kSexpr) {
      out_.Put('(');
      out_.Put(name);
      if (!text.empty()) {
        out_.Put(' ');
        Text(text);
      }
      out_.Put(')');
    } else {
      out_.Put('<');
      out_.Put(name);
      if (text.empty()) {
        out_.Put("/>");
      } else {
        out_.Put('>');
        Text(text);
        out_.Put("</");
        out_.Put(name);
        out_.Put('>');
      }
    }
    if (close_line && format_ == Format::kXml) out_.Put('\n');
  }
  void Indent(int indent) {
    if (format_ == Format::kSexpr) {
      // Starts a new line first, so closing parentheses can follow the last child on the same
      // line.
      out_.Put('\n');
    }
    for (int i = 0; i < indent; ++i) out_.Put("  ");
  }
  Writer& out() { return out_; }

 private:
  Writer& out_;
  Format format_;
};

// Writes 36 characters without a terminator: 32 hexadecimal digits and 4 hyphens. It takes exactly
// two numbers from the stream.
void Uuid(Random& random, char* out) {
  static const char kHex[] = "0123456789abcdef";
  const uint64_t a = random.Next();
  const uint64_t b = random.Next();
  int k = 0;
  for (int i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      out[i] = '-';
      continue;
    }
    // `k` counts digits only, not hyphens: digits 0 to 15 come from `a` and 16 to 31 from `b`,
    // lowest four bits first. With `a` ending in 0x2f, the text begins "f2".
    const uint64_t word = k < 16 ? a : b;
    out[i] = kHex[(word >> ((k % 16) * 4)) & 15];
    ++k;
  }
}

std::string SheetName(uint32_t sheet) {
  return sheet == 0 ? "/" : "/sheet" + std::to_string(sheet) + "/";
}

class DesignWriter {
 public:
  // Keeps references to the design and the writer, which must both outlive it. The identifiers
  // come from a random stream of their own, derived from the seed, so writing leaves the design
  // alone. The draws do not depend on the format, so both layouts of one design carry the same
  // identifiers.
  DesignWriter(const Design& design, Writer& out, Format format)
      : design_(design), out_(out), e_(out, format), format_(format),
        random_(design.seed ^ 0x5bd1e995ULL) {
    // Made before anything is written, because the header and each component refer to the same
    // sheet identifiers.
    sheet_uuids_.resize(design.sheets);
    for (auto& uuid : sheet_uuids_) {
      uuid.resize(36);
      Uuid(random_, uuid.data());
    }
  }

  void Write() {
    // No line break follows here, since each S-expression element begins with its own.
    if (format_ == Format::kSexpr) {
      out_.Put("(export (version \"E\")");
    } else {
      out_.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export version=\"E\">\n");
    }
    WriteHeader();
    WriteComponents();
    WriteLibParts();
    WriteLibraries();
    WriteNets();
    out_.Put(format_ == Format::kSexpr ? ")\n" : "</export>\n");
  }

 private:
  bool Sexpr() const { return format_ == Format::kSexpr; }

  // Leaves the tag unfinished so that attributes can follow. Each call must be completed by
  // EndOpen and later Close, by EndEmpty, or by writing the ending by hand.
  void Open(int indent, std::string_view name) {
    e_.Indent(indent);
    out_.Put(Sexpr() ? "(" : "<");
    out_.Put(name);
  }
  // Ends the opening of an element whose children follow on lines of their own.
  void EndOpen() {
    if (!Sexpr()) out_.Put(">\n");
  }
  // Ends an element with attributes only: ")" or "/>".
  void EndEmpty() { out_.Put(Sexpr() ? ")" : "/>\n"); }
  void Close(int indent, std::string_view name) {
    // A parenthesis closes whatever is open, so the name and indent matter only for XML.
    if (Sexpr()) {
      out_.Put(')');
      return;
    }
    for (int i = 0; i < indent; ++i) out_.Put("  ");
    out_.Put("</");
    out_.Put(name);
    out_.Put(">\n");
  }

  void WriteHeader() {
    Open(1, "design");
    EndOpen();
    e_.Leaf(2, "source", "/home/designer/projects/synthetic/synthetic.kicad_sch");
    // A constant rather than the clock, so that repeated runs give the same bytes.
    e_.Leaf(2, "date", "2026-03-14T09:26:53+0100");
    e_.Leaf(2, "tool", "Eeschema 8.0.4");
    for (uint32_t sheet = 0; sheet < design_.sheets; ++sheet) {
      Open(2, "sheet");
      // Sheet numbers start at 1 while the index starts at 0: the root is number 1, and number 2
      // is named "/sheet1/".
      e_.Attribute("number", std::to_string(sheet + 1));
      e_.Attribute("name", SheetName(sheet));
      e_.Attribute("tstamps", sheet == 0 ? "/" : "/" + sheet_uuids_[sheet] + "/");
      EndOpen();
      Open(3, "title_block");
      EndOpen();
      if (sheet == 0) {
        e_.Leaf(4, "title", "Synthetic board of the pin-count benchmark, with a title long enough");
        e_.Leaf(4, "company", "Benchmark Works");
        e_.Leaf(4, "rev", "3.1");
        e_.Leaf(4, "date", "2026-03-14");
      } else {
        e_.Leaf(4, "title", "");
        e_.Leaf(4, "company", "");
        e_.Leaf(4, "rev", "");
        e_.Leaf(4, "date", "");
      }
      e_.Leaf(4, "source", sheet == 0 ? "synthetic.kicad_sch" : "sheet" + std::to_string(sheet) + ".kicad_sch");
      // Nine comments are written for every sheet, with an empty value in all but the first of the
      // root sheet.
      for (int comment = 1; comment <= 9; ++comment) {
        Open(4, "comment");
        e_.Attribute("number", std::to_string(comment));
        e_.Attribute("value", sheet == 0 && comment == 1 ? "Generated for timing runs" : "");
        EndEmpty();
      }
      Close(3, "title_block");
      Close(2, "sheet");
    }
    Close(1, "design");
  }

  // Replaces `out` entirely, so one string can be reused for many parts. Part 12 with prefix "R"
  // gives "R12"; a long one gives "J_EXPANSION1". Components, net names and nodes all use it,
  // which keeps their references in agreement.
  void Reference(const Part& part, std::string& out) {
    const LibPart& lib_part = design_.lib_parts[part.lib_part];
    out = part.long_ref ? "J_EXPANSION" : lib_part.type->prefix;
    char digits[24];
    out.append(digits, FormatUnsigned(part.ref_number, digits));
  }

  std::string Value(const Part& part) {
    const LibPart& lib_part = design_.lib_parts[part.lib_part];
    // Connectors of variable size show their part name, such as "Conn_01x04". The test point and
    // the gap part have a fixed pin count and so take a value from their list.
    if (lib_part.type->style == PinStyle::kConnector && lib_part.type->pins == 0) return lib_part.part;
    return lib_part.type->values[part.value];
  }

  std::string Footprint(const LibPart& lib_part) {
    std::string footprint = lib_part.type->footprint;
    // Completes the stem of a variable connector: with 4 pins it ends in
    // "PinHeader_1x04_P2.54mm_Vertical".
    if (lib_part.type->pins == 0) {
      footprint += TwoDigits(lib_part.pins);
      footprint += "_P2.54mm_Vertical";
    }
    return footprint;
  }

  void WriteComponents() {
    Open(1, "components");
    EndOpen();
    std::string ref;
    char uuid[36];
    for (const Part& part : design_.parts) {
      const LibPart& lib_part = design_.lib_parts[part.lib_part];
      const PartType& type = *lib_part.type;
      Reference(part, ref);
      const std::string footprint = Footprint(lib_part);
      Open(2, "comp");
      e_.Attribute("ref", ref);
      if (!Sexpr()) out_.Put(">\n");
      e_.Leaf(3, "value", Value(part));
      e_.Leaf(3, "footprint", footprint);
      e_.Leaf(3, "description", type.description);
      Open(3, "fields");
      EndOpen();
      FieldLine(4, "Footprint", footprint);
      FieldLine(4, "Datasheet", "~");
      FieldLine(4, "Description", type.description);
      Close(3, "fields");
      Open(3, "libsource");
      e_.Attribute("lib", type.lib);
      e_.Attribute("part", lib_part.part);
      e_.Attribute("description", type.description);
      EndEmpty();
      const std::string sheet = part.sheet == 0 ? "" : "sheet" + std::to_string(part.sheet);
      Property("Sheetname", part.sheet == 0 ? "Root" : sheet);
      Property("Sheetfile", part.sheet == 0 ? "synthetic.kicad_sch" : sheet + ".kicad_sch");
      Open(3, "sheetpath");
      e_.Attribute("names", SheetName(part.sheet));
      // Must be the same path as in the header, so that the component can be matched to its sheet.
      e_.Attribute("tstamps", part.sheet == 0 ? "/" : "/" + sheet_uuids_[part.sheet] + "/");
      EndEmpty();
      // One identifier per component, drawn in the order of the parts; reordering the loop would
      // hand them out differently.
      Uuid(random_, uuid);
      // Asks Leaf not to end the line, as the XML closing tag below starts with the line break
      // itself.
      e_.Leaf(3, "tstamps", std::string_view(uuid, 36), false);
      if (Sexpr()) {
        out_.Put(')');
      } else {
        out_.Put("\n    </comp>\n");
      }
    }
    Close(1, "components");
  }

  // (field (name "N") "text") or <field name="N">text</field>.
  void FieldLine(int indent, std::string_view name, std::string_view text) {
    // Does not use Leaf because the element has both an attribute and a text. With an empty text
    // it becomes (field (name "Footprint")) or <field name="Footprint"/>.
    Open(indent, "field");
    e_.Attribute("name", name);
    if (Sexpr()) {
      if (!text.empty()) {
        out_.Put(' ');
        e_.Text(text);
      }
      out_.Put(')');
    } else if (text.empty()) {
      out_.Put("/>\n");
    } else {
      out_.Put('>');
      e_.Text(text);
      out_.Put("</field>\n");
    }
  }

  void Property(std::string_view name, std::string_view value) {
    Open(3, "property");
    e_.Attribute("name", name);
    e_.Attribute("value", value);
    EndEmpty();
  }

  void WriteLibParts() {
    Open(1, "libparts");
    EndOpen();
    for (const LibPart& lib_part : design_.lib_parts) {
      const PartType& type = *lib_part.type;
      Open(2, "libpart");
      e_.Attribute("lib", type.lib);
      e_.Attribute("part", lib_part.part);
      EndOpen();
      e_.Leaf(3, "description", type.description);
      e_.Leaf(3, "docs", "~");
      Open(3, "footprints");
      EndOpen();
      // The line is left open and ended just below for XML; together this gives the same layout as
      // the default of Leaf.
      e_.Leaf(4, "fp", type.fp_filter, false);
      if (!Sexpr()) out_.Put('\n');
      Close(3, "footprints");
      Open(3, "fields");
      EndOpen();
      FieldLine(4, "Reference", type.prefix);
      FieldLine(4, "Value", lib_part.part);
      FieldLine(4, "Footprint", "");
      FieldLine(4, "Datasheet", "~");
      Close(3, "fields");
      Open(3, "pins");
      EndOpen();
      for (uint32_t pin = 0; pin < lib_part.pins; ++pin) {
        Open(4, "pin");
        // Pin numbers here and in the nodes both come from LibPart::Number, so a node always names
        // a pin that its library part lists.
        e_.Attribute("num", lib_part.Number(pin));
        e_.Attribute("name", lib_part.pin_info[pin].name);
        e_.Attribute("type", lib_part.pin_info[pin].type);
        EndEmpty();
      }
      Close(3, "pins");
      Close(2, "libpart");
    }
    Close(1, "libparts");
  }

  void WriteLibraries() {
    Open(1, "libraries");
    EndOpen();
    std::vector<std::string_view> libs;
    for (const LibPart& lib_part : design_.lib_parts) {
      // Compares the text, so the rows that share "Device" give one library. The list keeps the
      // order of first use and stays short, at most one entry per type, which makes the linear
      // search cheap.
      if (std::find(libs.begin(), libs.end(), lib_part.type->lib) == libs.end()) {
        libs.push_back(lib_part.type->lib);
      }
    }
    for (std::string_view lib : libs) {
      Open(2, "library");
      e_.Attribute("logical", lib);
      EndOpen();
      e_.Leaf(3, "uri", "/usr/share/kicad/symbols//" + std::string(lib) + ".kicad_sym", false);
      if (!Sexpr()) out_.Put('\n');
      Close(2, "library");
    }
    Close(1, "libraries");
  }

  void NetName(const Net& net, std::string& name) {
    name.clear();
    char digits[24];
    // Names the net after its first node: a net whose lowest pin is pin 1 of R12 becomes
    // "Net-(R12-Pad1)". A pin is on one net only and references are unique, so these names are
    // too. The net must have at least one node, which Build ensures.
    auto node_text = [&](const char* lead) {
      const uint32_t pin = design_.nodes[net.first_node];
      const Part& part = design_.parts[design_.pin_part[pin]];
      std::string ref;
      Reference(part, ref);
      name = lead;
      name += ref;
      name += "-Pad";
      name += design_.lib_parts[part.lib_part].Number(pin - part.first_pin);
      name += ')';
    };
    switch (net.kind) {
      case Net::kPower:
        name = kPowerNames[net.label];
        break;
      case Net::kSelfNamed:
        node_text("Net-(");
        break;
      case Net::kUnconnected:
        node_text("unconnected-(");
        break;
      case Net::kLabel: {
        // A label net that is the only net, as in the gap design, gets a fixed name.
        if (design_.nets.size() == 1) {
          name = "/GAP";
          break;
        }
        // The label takes the sheet of its first node, even if other nodes are on other sheets.
        const uint32_t pin = design_.nodes[net.first_node];
        const Part& part = design_.parts[design_.pin_part[pin]];
        name = part.sheet == 0 ? "/" : "/sheet" + std::to_string(part.sheet) + "/";
        // Remainder and quotient together identify the running number: 10 gives stem 2 and number
        // 1, so "/sheet3/SPI_MOSI1" on sheet 3. The global form of the same number would be
        // "SIG_SPI_MOSI_1".
        name += kLabelStems[net.label % 8];
        name.append(digits, FormatUnsigned(net.label / 8, digits));
        break;
      }
      case Net::kGlobal:
        name = "SIG_";
        name += kLabelStems[net.label % 8];
        name += '_';
        name.append(digits, FormatUnsigned(net.label / 8, digits));
        break;
    }
  }

  void WriteNets() {
    Open(1, "nets");
    EndOpen();
    std::string name, ref;
    uint64_t code = 0;
    for (const Net& net : design_.nets) {
      NetName(net, name);
      Open(2, "net");
      // Codes start at 1 and follow the order of the list: power nets, then unconnected ones, then
      // signals.
      e_.Attribute("code", std::to_string(++code));
      e_.Attribute("name", name);
      e_.Attribute("class", "Default");
      EndOpen();
      for (uint32_t k = 0; k < net.node_count; ++k) {
        const uint32_t pin = design_.nodes[net.first_node + k];
        const Part& part = design_.parts[design_.pin_part[pin]];
        const LibPart& lib_part = design_.lib_parts[part.lib_part];
        const PinInfo& info = lib_part.pin_info[pin - part.first_pin];
        Reference(part, ref);
        Open(3, "node");
        e_.Attribute("ref", ref);
        e_.Attribute("pin", lib_part.Number(pin - part.first_pin));
        // Passive parts have unnamed pins, and for those the attribute is left out rather than
        // written empty.
        if (!info.name.empty()) e_.Attribute("pinfunction", info.name);
        e_.Attribute("pintype", info.type);
        EndEmpty();
        if (out_.raw().size() >= (1 << 20)) out_.Flush();
      }
      Close(2, "net");
    }
    Close(1, "nets");
  }

  const Design& design_;
  Writer& out_;
  Emitter e_;
  Format format_;
  // Advances as components are written, so a second Write on the same object would give different
  // component identifiers.
  Random random_;
  std::vector<std::string> sheet_uuids_;
};

void Usage(FILE* to) {
  std::fputs(
      "usage: gen-design --pins N [--seed S] [--format sexpr|xml] -o FILE\n"
      "       gen-design --gap-pin N [--format sexpr|xml] -o FILE\n"
      "Writes a synthetic KiCad netlist with N pins, the same for the same seed (default 1).\n"
      "--gap-pin N writes a design of one part whose only pin is numbered N.\n",
      to);
}

bool ParseNumber(const char* text, uint64_t& value) {
  // strtoull itself would accept leading blanks and a sign, and turn "-1" into a huge number;
  // asking for a digit first rules that out. It also covers a missing value and an empty text.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  // strtoull sets errno only on overflow, so an older error must be cleared to tell the two apart.
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  // The end test rejects trailing characters, as in "12x". On failure `value` may already have
  // been overwritten.
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t pins = 0, seed = 1, gap_pin = 0;
  Format format = Format::kSexpr;
  const char* output = nullptr;
  // Every argument but --help takes a value: they come in pairs.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    // Null when the option is the last argument; each branch has to check for that.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    // Acts at once, without looking at the arguments after it.
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--pins") {
      // Pins are indexed with 32-bit numbers throughout the design, and this limit keeps them in
      // range.
      ok = ParseNumber(value, pins) && pins >= 1 && pins < (1ULL << 31);
    } else if (arg == "--seed") {
      ok = ParseNumber(value, seed);
    } else if (arg == "--gap-pin") {
      // Excludes 0, which stands for "no gap design" in Build, and keeps the cast to 32 bits below
      // exact.
      ok = ParseNumber(value, gap_pin) && gap_pin >= 1 && gap_pin < (1ULL << 31);
    } else if (arg == "--format") {
      ok = value != nullptr;
      if (ok && std::strcmp(value, "sexpr") == 0) {
        format = Format::kSexpr;
      } else if (ok && std::strcmp(value, "xml") == 0) {
        format = Format::kXml;
      } else {
        ok = false;
      }
    } else if (arg == "-o") {
      output = value;
      ok = value != nullptr;
    } else {
      std::fprintf(stderr, "gen-design: unknown argument '%s'\n", argv[i]);
      Usage(stderr);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "gen-design: bad or missing value for %s\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }
  // A zero means the option was not given, as both options refuse it. If both are given, Build
  // makes the gap design.
  if (output == nullptr || (pins == 0 && gap_pin == 0)) {
    Usage(stderr);
    return 2;
  }

  // The whole design is built in memory before the output file is opened.
  const Design design = Build(pins, seed, static_cast<uint32_t>(gap_pin));
  FILE* file = std::fopen(output, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "gen-design: cannot create %s: %s\n", output, std::strerror(errno));
    return 1;
  }
  bool ok = true;
  {
    Writer writer(file);
    DesignWriter(design, writer, format).Write();
    // The destructor would flush as well, but too late for its result to reach `ok`. The block
    // around the writer makes sure it is gone before the file is closed.
    writer.Flush();
    ok = writer.ok();
  }
  // Closing writes out what the C library still holds, so a full disk may only show up here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "gen-design: cannot write %s: %s\n", output, std::strerror(errno));
    // Removes the incomplete netlist, so that it is not taken for a finished one.
    std::remove(output);
    return 1;
  }
  return 0;
}
