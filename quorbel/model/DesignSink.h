#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorbel {

/// A component as the netlist's component list gives it. Views need only live for the call.
struct ComponentRecord {
  std::string_view reference;
  std::string_view value;      ///< "~" counts as empty
  std::string_view footprint;  ///< "~" counts as empty
  std::string_view timestamp;  ///< the first time stamp the component lists; empty when none
  std::string_view lib;        ///< libsource lib, empty when absent
  std::string_view part;       ///< libsource part, empty when absent
};

/// A net's node as the netlist lists it. Views need only live for the call.
struct NodeRecord {
  std::string_view reference;
  std::string_view pin;
  std::string_view pin_function;  ///< empty when absent
  std::string_view pin_type;      ///< empty when absent
};

/// The title block of one sheet: source, date, rev, title, company, comments 1 to 4.
struct SheetRecord {
  std::string_view name;
  std::string_view source, date, rev, title, company;
  std::array<std::string_view, 4> comments{};
};

/// What a reader hands over as it goes, in the order of the file: the design builder, or a
/// recording of the calls to be handed to the builder later.
class DesignSink {
 public:
  virtual void AddSheet(const SheetRecord& sheet) = 0;
  virtual void AddComponent(const ComponentRecord& component) = 0;
  /// Starts a library part; the aliases and pins that follow belong to it.
  virtual void BeginLibPart(std::string_view lib, std::string_view part) = 0;
  virtual void AddLibPartAlias(std::string_view alias) = 0;
  virtual void AddLibPin(std::string_view number, std::string_view name,
                         std::string_view type) = 0;
  /// Starts a net; the nodes that follow belong to it.
  virtual void BeginNet(int64_t code, std::string_view name) = 0;
  virtual void AddNode(const NodeRecord& node) = 0;
  /// The same as AddNode for each of `nodes[0, count)` in turn.
  virtual void AddNodes(const NodeRecord* nodes, size_t count) = 0;

 protected:
  DesignSink() = default;
  DesignSink(const DesignSink&) = default;
  DesignSink& operator=(const DesignSink&) = default;
  ~DesignSink() = default;
};

}  // namespace quorbel
