/*
 * Turns the start and end of XML elements into the calls on a DesignSink that describe a netlist.
 * Start pushes one frame per open element, and Enter picks its context from the parent's context
 * and the element's name, so a name has meaning only in its proper place. Records that lie wholly
 * in attributes, such as pins and nodes, go to the sink from Enter. Sheets and components take
 * text from child elements, so they gather in sheet_ and comp_ and are sent by End. Each
 * successful Start needs its matching End, or later elements are judged against the wrong parent.
 */
#include "XmlContent.h"

#include <cstring>
#include <utility>

#include "NetlistVocabulary.h"

namespace quorbel {
namespace {

// The attribute `name`, or null when the element has none. The name's size is known here, so
// that the comparison compiles to a few loads instead of a call, once per attribute of each
// element.
template <size_t kSize>
const XmlAttribute* Find(std::span<const XmlAttribute> attributes, const char (&name)[kSize]) {
  for (const XmlAttribute& attribute : attributes) {
    // The array size counts the closing NUL, so "ref" has kSize 4 and 3 bytes are compared.
    // Testing the size first keeps memcmp within the attribute's name.
    if (attribute.name.size() == kSize - 1 &&
        std::memcmp(attribute.name.data(), name, kSize - 1) == 0) {
      return &attribute;
    }
  }
  return nullptr;
}

// For attributes that may be left out, since a missing one and an empty one look the same in the
// result. Where a missing one is a fault, Enter calls Find itself.
template <size_t kSize>
std::string_view ValueOrEmpty(std::span<const XmlAttribute> attributes,
                              const char (&name)[kSize]) {
  const XmlAttribute* attribute = Find(attributes, name);
  return attribute != nullptr ? attribute->value : std::string_view();
}

}  // namespace

// sheet_ serves one sheet after another, so a sheet without a title would otherwise show the title
// of the sheet before it.
void XmlContent::SheetTexts::Clear() {
  for (std::string* text : {&name, &source, &date, &rev, &title, &company}) text->clear();
  for (std::string& comment : comments) comment.clear();
}

// Emptying the timestamp matters twice: End keeps the first one it finds by testing for an empty
// text, so a leftover would block that of the next component.
void XmlContent::CompTexts::Clear() {
  for (std::string* text : {&reference, &value, &footprint, &timestamp, &lib, &part}) {
    text->clear();
  }
}

// All frames are made at once, so depth_ alone marks the top of the stack and End can keep a
// reference to a frame it has just popped.
XmlContent::XmlContent(DesignSink& sink) : sink_(sink), frames_(kMaxNesting) {}

// Gives false so that callers can record the reason and leave in one statement.
bool XmlContent::Fail(std::string what) {
  failure_ = std::move(what);
  return false;
}

bool XmlContent::Start(std::string_view name, std::span<const XmlAttribute> attributes) {
  // Tested before the push, which keeps depth_ within frames_: with kMaxNesting elements open, the
  // last index is in use and one more is refused.
  if (depth_ == kMaxNesting) {
    return Fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
  }
  // An element that nothing below recognises keeps the context a new Frame has, and is still
  // pushed so that its End pops the right one.
  Frame frame;
  if (depth_ == 0) {
    seen_root_ = true;
    if (LookupKeyword(name) != Keyword::kExport) {
      return Fail("not a KiCad netlist (expected '<export')");
    }
    frame.context = Context::kExport;
  } else if (!Enter(frames_[depth_ - 1].context, name, attributes, frame)) {
    return false;
  }
  frames_[depth_++] = frame;
  return true;
}

bool XmlContent::Enter(Context parent, std::string_view name,
                       std::span<const XmlAttribute> attributes, Frame& frame) {
  using K = Keyword;
  // Children of skipped elements and of text fields are skipped too, unlooked at.
  if (parent == Context::kSkip || parent == Context::kText || parent == Context::kTimestamp ||
      parent == Context::kAlias) {
    return true;
  }
  const Keyword keyword = LookupKeyword(name);
  // Names the string that is to hold the element's text. It is cleared first, so when a field such
  // as title comes twice, the later one replaces the earlier and the two are not joined.
  auto text = [&frame](std::string& into, Context context = Context::kText) {
    into.clear();
    frame.context = context;
    frame.text = &into;
  };
  switch (parent) {
    case Context::kExport:
      if (keyword == K::kDesign) frame.context = Context::kDesign;
      if (keyword == K::kComponents) frame.context = Context::kComponents;
      if (keyword == K::kLibparts) frame.context = Context::kLibparts;
      if (keyword == K::kNets) frame.context = Context::kNets;
      break;
    case Context::kDesign:
      if (keyword == K::kSheet) {
        frame.context = Context::kSheet;
        sheet_.Clear();
        sheet_.name = ValueOrEmpty(attributes, "name");
      }
      break;
    case Context::kSheet:
      if (keyword == K::kTitleBlock) frame.context = Context::kTitleBlock;
      break;
    case Context::kTitleBlock:
      switch (keyword) {
        case K::kTitle: text(sheet_.title); break;
        case K::kCompany: text(sheet_.company); break;
        case K::kRev: text(sheet_.rev); break;
        case K::kDate: text(sheet_.date); break;
        case K::kSource: text(sheet_.source); break;
        case K::kComment: {
          int64_t number = 0;
          // Numbers count from 1 and the array from 0, so number="2" fills comments[1]. A number
          // that does not parse or lies outside the array drops the comment without failing the
          // read.
          if (ParseWholeNumber(ValueOrEmpty(attributes, "number"), number) && number >= 1 &&
              number <= static_cast<int64_t>(sheet_.comments.size())) {
            sheet_.comments[number - 1] = ValueOrEmpty(attributes, "value");
          }
          break;
        }
        default: break;
      }
      break;
    case Context::kComponents:
      if (keyword == K::kComp) {
        frame.context = Context::kComp;
        comp_.Clear();
        // An empty attribute is a text like any other; only a missing one is a fault.
        const XmlAttribute* reference = Find(attributes, "ref");
        if (reference == nullptr) return Fail("a component without a ref attribute");
        // Copied into comp_, because the component is not sent until End, after the attributes of
        // this call are done with.
        comp_.reference = reference->value;
      }
      break;
    case Context::kComp:
      switch (keyword) {
        case K::kValue: text(comp_.value); break;
        case K::kFootprint: text(comp_.footprint); break;
        case K::kTstamp:
        // Both spellings go to scratch_ and not straight to comp_.timestamp, since text() would
        // clear a time stamp already found.
        case K::kTstamps: text(scratch_, Context::kTimestamp); break;
        case K::kLibsource:
          comp_.lib = ValueOrEmpty(attributes, "lib");
          comp_.part = ValueOrEmpty(attributes, "part");
          break;
        default: break;
      }
      break;
    case Context::kLibparts:
      if (keyword == K::kLibpart) {
        frame.context = Context::kLibpart;
        // Sent at the start tag, because the aliases and pins inside follow as separate calls that
        // carry no name of their library part.
        sink_.BeginLibPart(ValueOrEmpty(attributes, "lib"), ValueOrEmpty(attributes, "part"));
      }
      break;
    case Context::kLibpart:
      if (keyword == K::kAliases) frame.context = Context::kAliases;
      if (keyword == K::kPins) frame.context = Context::kLibPins;
      break;
    case Context::kAliases:
      if (keyword == K::kAlias) text(scratch_, Context::kAlias);
      break;
    case Context::kLibPins:
      if (keyword == K::kPin) {
        sink_.AddLibPin(ValueOrEmpty(attributes, "num"), ValueOrEmpty(attributes, "name"),
                        ValueOrEmpty(attributes, "type"));
      }
      break;
    case Context::kNets:
      if (keyword == K::kNet) {
        frame.context = Context::kNet;
        const XmlAttribute* code_text = Find(attributes, "code");
        // A missing code and one that is not a number have separate messages; code="" counts as
        // present and goes on to the parser.
        if (code_text == nullptr) return Fail("a net without a code attribute");
        int64_t code = 0;
        if (!ParseWholeNumber(code_text->value, code)) {
          return Fail("net code '" + ForMessage(code_text->value) + "' is not a whole number");
        }
        // Must come before the nodes of the net, which are sent without its code.
        sink_.BeginNet(code, ValueOrEmpty(attributes, "name"));
      }
      break;
    case Context::kNet:
      if (keyword == K::kNode) {
        const XmlAttribute* reference = Find(attributes, "ref");
        const XmlAttribute* pin = Find(attributes, "pin");
        // Both are required, and nothing reaches the sink until both are found. Function and type
        // may be missing and are then passed on empty.
        if (reference == nullptr) return Fail("a node without a ref attribute");
        if (pin == nullptr) return Fail("a node without a pin attribute");
        NodeRecord node;
        node.reference = reference->value;
        node.pin = pin->value;
        node.pin_function = ValueOrEmpty(attributes, "pinfunction");
        node.pin_type = ValueOrEmpty(attributes, "pintype");
        sink_.AddNode(node);
      }
      break;
    default:
      break;
  }
  return true;
}

void XmlContent::End() {
  if (depth_ == 0) return;
  // The frame is popped first but stays readable, since frames_ never shrinks here.
  const Frame& frame = frames_[--depth_];
  switch (frame.context) {
    // The title block has closed by now, so its texts are complete. A sheet without one is sent
    // too, with those fields empty.
    case Context::kSheet: {
      SheetRecord record;
      record.name = sheet_.name;
      record.source = sheet_.source;
      record.date = sheet_.date;
      record.rev = sheet_.rev;
      record.title = sheet_.title;
      record.company = sheet_.company;
      for (size_t k = 0; k < record.comments.size(); ++k) record.comments[k] = sheet_.comments[k];
      sink_.AddSheet(record);
      break;
    }
    case Context::kComp: {
      ComponentRecord record;
      record.reference = comp_.reference;
      record.value = comp_.value;
      record.footprint = comp_.footprint;
      record.timestamp = comp_.timestamp;
      record.lib = comp_.lib;
      record.part = comp_.part;
      sink_.AddComponent(record);
      break;
    }
    case Context::kTimestamp:
      // The first time stamp that is not empty wins: if tstamp gives A and a later tstamps gives
      // B, A stays.
      if (comp_.timestamp.empty()) comp_.timestamp = FirstTimestamp(scratch_);
      break;
    case Context::kAlias:
      // Waits for the end tag, when the text is whole, and still falls inside the library part
      // begun last.
      sink_.AddLibPartAlias(scratch_);
      break;
    default:
      break;
  }
}

std::optional<XmlList> XmlContent::open_list() const {
  // Depth 2 means the root and one list are open and nothing else. Inside a comp the depth is 3
  // and the answer is empty; after its end tag it is kComponents again, which marks a place
  // between two entries.
  if (depth_ != 2 || frames_[0].context != Context::kExport) return {};
  switch (frames_[1].context) {
    case Context::kComponents: return XmlList::kComponents;
    case Context::kLibparts: return XmlList::kLibparts;
    case Context::kNets: return XmlList::kNets;
    default: return {};
  }
}

}  // namespace quorbel
