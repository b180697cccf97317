/*
 * Turns a finished design into one comparable text and checks that its tables fit together.
 * DesignText writes nets, parts, pins, title texts and warnings in a fixed order as label=value
 * lines, following the index ranges as they stand. CheckDesign walks the same tables and aborts
 * through Broken at the first property that fails. The two share no state, but DesignText relies
 * on the ranges that CheckDesign verifies.
 */
#include "DesignText.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzzing {
namespace {

void Append(std::string& out, std::string_view label, std::string_view text) {
  out.append(label);
  out += '=';
  out.append(text);
  out += '\n';
}

void Append(std::string& out, std::string_view label, long long value) {
  Append(out, label, std::to_string(value));
}

// Never returns, so the code after a failed check can count on the property it tested.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "design invariant broken: %s\n", what);
  std::abort();
}

// Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
// character without the cast.
bool HasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return true;
  }
  return false;
}

}  // namespace

std::string DesignText(const quorbel::Design& design, const std::vector<std::string>& warnings) {
  std::string out;
  for (const quorbel::Net& net : design.nets) {
    Append(out, "net", design.Text(net.name));
    // A bare char would pick the number overload and print 76 for 'L', hence the view of length
    // one.
    Append(out, "kind", std::string_view(&net.kind, 1));
    Append(out, "code", net.code);
    // A net owns a slice of the shared node array: first_node 3 with node_count 2 means entries 3
    // and 4.
    for (uint32_t k = 0; k < net.node_count; ++k) {
      Append(out, "node", design.net_nodes[net.first_node + k]);
    }
  }
  for (const quorbel::Part& part : design.parts) {
    Append(out, "part", design.Text(part.reference));
    Append(out, "value", design.Text(part.value));
    Append(out, "footprint", design.Text(part.footprint));
    Append(out, "timestamp", design.Text(part.timestamp));
    for (uint32_t k = 0; k < part.pin_count; ++k) {
      Append(out, "pin", design.part_pins[part.first_pin + k]);
    }
  }
  for (const quorbel::Pin& pin : design.pins) {
    Append(out, "pin.part", pin.part);
    Append(out, "pin.net", pin.net);
    Append(out, "pin.number", design.Number(pin));
    Append(out, "pin.name", design.Text(pin.name));
    Append(out, "pin.type", pin.type);
  }
  for (const quorbel::TextRef text : design.title) Append(out, "title", design.Text(text));
  for (const std::string& warning : warnings) Append(out, "warning", warning);
  return out;
}

void CheckDesign(const quorbel::Design& design) {
  const auto part_count = static_cast<long long>(design.parts.size());
  const auto net_count = static_cast<long long>(design.nets.size());
  for (const quorbel::Net& net : design.nets) {
    // The sum is made in 64 bits because a 32-bit one could wrap to a small number and pass. A
    // slice that ends exactly at the array's end is valid.
    if (uint64_t{net.first_node} + net.node_count > design.net_nodes.size()) {
      Broken("net nodes out of range");
    }
    if (net.kind != 'L' && net.kind != 'P' && net.kind != 'N' && net.kind != 'U') {
      Broken("net kind");
    }
    const std::string_view name = design.Text(net.name);
    // WritePartList takes an empty net name as the sign of a part without pins, so a named net
    // must never read as empty.
    if (name.empty() || HasControlCharacter(name)) Broken("net name");
  }
  for (const quorbel::Part& part : design.parts) {
    if (uint64_t{part.first_pin} + part.pin_count > design.part_pins.size()) {
      Broken("part pins out of range");
    }
    // These texts may be empty, but a control character in one would break the fixed line
    // structure of the output.
    for (const quorbel::TextRef text :
         {part.reference, part.value, part.footprint, part.timestamp}) {
      if (HasControlCharacter(design.Text(text))) Broken("control character in a part text");
    }
  }
  // Ids are indices into the pin table: with 3 pins, 0 to 2 are valid.
  for (const quorbel::Id id : design.net_nodes) {
    if (id < 0 || static_cast<size_t>(id) >= design.pins.size()) Broken("net node id");
  }
  for (const quorbel::Id id : design.part_pins) {
    if (id < 0 || static_cast<size_t>(id) >= design.pins.size()) Broken("part pin id");
  }
  for (const quorbel::Pin& pin : design.pins) {
    // Every pin must belong to a part and a net; there is no id for none.
    if (pin.part < 0 || pin.part >= part_count) Broken("pin part id");
    if (pin.net < 0 || pin.net >= net_count) Broken("pin net id");
    if (pin.type > quorbel::kPinTypeUnmapped) Broken("pin type");
    if (HasControlCharacter(design.Number(pin)) || HasControlCharacter(design.Text(pin.name))) {
      Broken("control character in a pin text");
    }
  }
  for (const quorbel::TextRef text : design.title) {
    if (HasControlCharacter(design.Text(text))) Broken("control character in a title text");
  }
}

}  // namespace fuzzing
