#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSink.h"

namespace quorbel {

/// The lists of a netlist whose entries stand on their own, so that a run of them cut out of the
/// document can be read apart from the rest.
enum class XmlList : uint8_t { kComponents, kLibparts, kNets };

/// An attribute of a start tag, its value with references undone and blanks normalised.
struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

/// What the elements of an XML netlist mean, whichever parser finds them: it follows the open
/// elements and hands the design they describe to a DesignSink. It checks the netlist, not the
/// XML: the parser has done that before it hands an element over.
class XmlContent {
 public:
  /// What is read goes to `sink`, which must outlive this.
  explicit XmlContent(DesignSink& sink);

  /// An element starts. False, with failure() saying why, when the netlist cannot go on from it:
  /// a root other than `export`, nesting too deep, an entry without an attribute it needs.
  bool Start(std::string_view name, std::span<const XmlAttribute> attributes);
  /// The innermost open element ends.
  void End();
  /// Character data of the innermost open element; one element's data may come in pieces.
  void Text(std::string_view text) {
    if (depth_ > 0 && frames_[depth_ - 1].text != nullptr) frames_[depth_ - 1].text->append(text);
  }

  /// Open elements.
  int depth() const { return depth_; }
  /// Whether an element has started at the top.
  bool seen_root() const { return seen_root_; }
  /// The list whose entries the open elements stand between: they are the root and that list.
  /// Empty anywhere else.
  std::optional<XmlList> open_list() const;
  /// Why Start gave false.
  const std::string& failure() const { return failure_; }

 private:
  // What an open element stands for; it decides what its children, attributes and text mean.
  enum class Context : uint8_t {
    kSkip,
    kExport,
    kDesign,
    kSheet,
    kTitleBlock,
    kText,  // its character data is the value of a field
    kComponents,
    kComp,
    kTimestamp,
    kLibparts,
    kLibpart,
    kAliases,
    kAlias,
    kLibPins,
    kNets,
    kNet,
  };

  struct Frame {
    Context context = Context::kSkip;
    std::string* text = nullptr;
  };

  // Strings for one record, kept across records so that their capacity is reused.
  struct SheetTexts {
    std::string name, source, date, rev, title, company;
    std::array<std::string, 4> comments;
    void Clear();
  };
  struct CompTexts {
    std::string reference, value, footprint, timestamp, lib, part;
    void Clear();
  };

  bool Enter(Context parent, std::string_view name, std::span<const XmlAttribute> attributes,
             Frame& frame);
  bool Fail(std::string what);

  DesignSink& sink_;
  std::vector<Frame> frames_;
  int depth_ = 0;
  bool seen_root_ = false;
  SheetTexts sheet_;
  CompTexts comp_;
  std::string scratch_;
  std::string failure_;
};

}  // namespace quorbel
