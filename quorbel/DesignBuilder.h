#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Design.h"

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

/// Collects what a reader finds, in any order the file gives it, and resolves it into a Design:
/// part lookup, library parts, net kinds and names, pin order. Readers call it as they go; texts
/// are copied, so a reader may pass views into a scratch buffer.
class DesignBuilder {
 public:
  DesignBuilder();
  ~DesignBuilder();
  DesignBuilder(const DesignBuilder&) = delete;
  DesignBuilder& operator=(const DesignBuilder&) = delete;

  /// Tells the size of the netlist file, from which the builder sizes its storage up front.
  void ExpectFileSize(size_t bytes);

  void AddSheet(const SheetRecord& sheet);
  void AddComponent(const ComponentRecord& component);
  /// Starts a library part; the aliases and pins that follow belong to it.
  void BeginLibPart(std::string_view lib, std::string_view part);
  void AddLibPartAlias(std::string_view alias);
  void AddLibPin(std::string_view number, std::string_view name, std::string_view type);
  /// Starts a net; the nodes that follow belong to it.
  void BeginNet(int64_t code, std::string_view name);
  void AddNode(const NodeRecord& node);
  /// The same as AddNode for each of `nodes[0, count)` in turn, only faster.
  void AddNodes(const NodeRecord* nodes, size_t count);

  /// Resolves everything into the design. `warnings` receives one "WARNING: ..." line (without a
  /// line end) for each problem that the design has but that does not stop the run.
  Design Finish(std::vector<std::string>& warnings);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorbel
