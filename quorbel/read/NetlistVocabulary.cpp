/*
 * Turns the short texts of a netlist into what a parser can act on: keywords into enum values, net
 * codes into integers, time stamp lists into their first entry, and arbitrary input into text for
 * an error message. The functions share no state and none calls another, so they can be used in
 * any order. FirstTimestamp returns a view into its argument, valid only as long as that text,
 * whereas ForMessage returns its own copy.
 */
#include "NetlistVocabulary.h"

#include <limits>

namespace quorbel {

Keyword LookupKeyword(std::string_view name) {
  // Called once per list or element, so it dispatches on the length first and compares at most
  // a handful of candidates.
  using K = Keyword;
  // A new keyword must go under the case equal to its length, or it never matches. Matching is
  // exact, so "Ref" yields kUnknown.
  switch (name.size()) {
    case 3:
      if (name == "ref") return K::kRef;
      if (name == "pin") return K::kPin;
      if (name == "net") return K::kNet;
      if (name == "num") return K::kNum;
      if (name == "lib") return K::kLib;
      if (name == "rev") return K::kRev;
      break;
    case 4:
      if (name == "node") return K::kNode;
      if (name == "name") return K::kName;
      if (name == "code") return K::kCode;
      if (name == "comp") return K::kComp;
      if (name == "part") return K::kPart;
      if (name == "pins") return K::kPins;
      if (name == "type") return K::kType;
      if (name == "nets") return K::kNets;
      if (name == "date") return K::kDate;
      break;
    case 5:
      if (name == "value") return K::kValue;
      if (name == "alias") return K::kAlias;
      if (name == "sheet") return K::kSheet;
      if (name == "title") return K::kTitle;
      break;
    case 6:
      if (name == "export") return K::kExport;
      if (name == "design") return K::kDesign;
      if (name == "source") return K::kSource;
      if (name == "number") return K::kNumber;
      if (name == "tstamp") return K::kTstamp;
      break;
    case 7:
      if (name == "pintype") return K::kPintype;
      if (name == "tstamps") return K::kTstamps;
      if (name == "libpart") return K::kLibpart;
      if (name == "aliases") return K::kAliases;
      if (name == "comment") return K::kComment;
      if (name == "company") return K::kCompany;
      break;
    case 8:
      if (name == "libparts") return K::kLibparts;
      break;
    case 9:
      if (name == "footprint") return K::kFootprint;
      if (name == "libsource") return K::kLibsource;
      break;
    case 10:
      if (name == "components") return K::kComponents;
      break;
    case 11:
      if (name == "pinfunction") return K::kPinfunction;
      if (name == "title_block") return K::kTitleBlock;
      break;
    default:
      break;
  }
  return K::kUnknown;
}

// Writes `value` only on success. A lone "-", a leading '+' and surrounding blanks are all
// refused.
bool ParseWholeNumber(std::string_view text, int64_t& value) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return false;
  // Accumulate towards the negative side, which has room for the smallest int64.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    int digit = c - '0';
    // Division truncates towards zero, so this tests for overflow before it can happen. With
    // result -922337203685477580, digit 8 passes and lands exactly on kMin, while digit 9 makes
    // the bound -922337203685477579 and is refused.
    if (result < (kMin + digit) / 10) return false;
    result = result * 10 - digit;
  }
  if (!negative) {
    // 9223372036854775808 without a sign gets this far, but its negation does not fit in int64.
    if (result == kMin) return false;
    result = -result;
  }
  value = result;
  return true;
}

std::string_view FirstTimestamp(std::string_view stamps) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t begin = 0;
  while (begin < stamps.size() && blank(stamps[begin])) ++begin;
  size_t end = begin;
  while (end < stamps.size() && !blank(stamps[end])) ++end;
  // Empty or all-blank input gives an empty view.
  return stamps.substr(begin, end - begin);
}

std::string ForMessage(std::string_view text) {
  constexpr size_t kLongest = 40;
  std::string out(text.substr(0, kLongest));
  for (char& c : out) {
    // Where char is signed, UTF-8 bytes would otherwise compare below 32 and be blanked.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = ' ';
  }
  if (text.size() > kLongest) out += "...";
  return out;
}

}  // namespace quorbel
