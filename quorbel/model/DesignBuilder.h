#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Design.h"
#include "DesignSink.h"

namespace quorbel {

/// Collects what a reader finds, in any order the file gives it, and resolves it into a Design:
/// part lookup, library parts, net kinds and names, pin order. Readers call it as they go; texts
/// are copied, so a reader may pass views into a scratch buffer.
class DesignBuilder final : public DesignSink {
 public:
  DesignBuilder();
  ~DesignBuilder();
  DesignBuilder(const DesignBuilder&) = delete;
  DesignBuilder& operator=(const DesignBuilder&) = delete;
  DesignBuilder(DesignBuilder&&) noexcept;
  DesignBuilder& operator=(DesignBuilder&&) noexcept;

  /// Tells the size of the netlist file, from which the builder sizes its storage up front.
  void ExpectFileSize(size_t bytes);

  void AddSheet(const SheetRecord& sheet) override;
  void AddComponent(const ComponentRecord& component) override;
  void BeginLibPart(std::string_view lib, std::string_view part) override;
  void AddLibPartAlias(std::string_view alias) override;
  void AddLibPin(std::string_view number, std::string_view name, std::string_view type) override;
  void BeginNet(int64_t code, std::string_view name) override;
  void AddNode(const NodeRecord& node) override;
  void AddNodes(const NodeRecord* nodes, size_t count) override;

  /// Resolves everything into the design. `warnings` receives one "WARNING: ..." line (without a
  /// line end) for each problem that the design has but that does not stop the run.
  Design Finish(std::vector<std::string>& warnings);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorbel
