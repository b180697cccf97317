#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorbel {

/// Deepest nesting of lists or elements a netlist may have; deeper input is refused with an
/// error rather than followed, so no input can exhaust memory or the stack through nesting.
inline constexpr int kMaxNesting = 256;

/// The list heads and element names the readers act on; everything else is kUnknown and skipped,
/// so netlists from newer KiCad versions still load.
enum class Keyword : uint8_t {
  kUnknown,
  kAlias,
  kAliases,
  kCode,
  kComment,
  kCompany,
  kComp,
  kComponents,
  kDate,
  kDesign,
  kExport,
  kFootprint,
  kLib,
  kLibpart,
  kLibparts,
  kLibsource,
  kName,
  kNet,
  kNets,
  kNode,
  kNum,
  kNumber,
  kPart,
  kPin,
  kPinfunction,
  kPins,
  kPintype,
  kRef,
  kRev,
  kSheet,
  kSource,
  kTitle,
  kTitleBlock,
  kTstamp,
  kTstamps,
  kType,
  kValue,
};

/// The keyword spelled `name`, or kUnknown.
Keyword LookupKeyword(std::string_view name);

/// Reads a net code: an optional '-' and decimal digits that fit in 64 bits.
bool ParseWholeNumber(std::string_view text, int64_t& value);

/// The first time stamp of a list of them separated by blanks ("a b" gives "a").
std::string_view FirstTimestamp(std::string_view stamps);

/// `text` fit to stand quoted in a one-line error message: long texts are cut and control
/// characters become spaces.
std::string ForMessage(std::string_view text);

}  // namespace quorbel
