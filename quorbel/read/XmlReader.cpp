#include "XmlReader.h"

#include <expat.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "NetlistVocabulary.h"

namespace quorbel {
namespace {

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

// The value of attribute `name`, or null when the element has none.
const char* Attribute(const char** attributes, const char* name) {
  for (; attributes[0] != nullptr; attributes += 2) {
    if (std::strcmp(attributes[0], name) == 0) return attributes[1];
  }
  return nullptr;
}

std::string_view AttributeOrEmpty(const char** attributes, const char* name) {
  const char* value = Attribute(attributes, name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

// Strings for one record, kept across records so that their capacity is reused.
struct SheetTexts {
  std::string name, source, date, rev, title, company;
  std::array<std::string, 4> comments;

  void Clear() {
    for (std::string* text : {&name, &source, &date, &rev, &title, &company}) text->clear();
    for (std::string& comment : comments) comment.clear();
  }
};

struct CompTexts {
  std::string reference, value, footprint, timestamp, lib, part;

  void Clear() {
    for (std::string* text : {&reference, &value, &footprint, &timestamp, &lib, &part}) {
      text->clear();
    }
  }
};

// The errors expat gives at the end of a document that was cut short. Its words ("no element
// found" for a root left open) do not tell a user who did not know the file was cut.
bool EndsEarly(XML_Error code) {
  return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
         code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

}  // namespace

struct XmlReader::Impl {
  Impl(const std::string& file, DesignSink& builder, std::optional<XmlList> list = {})
      : builder_(builder),
        parser_(XML_ParserCreate(list ? "UTF-8" : nullptr)),
        frames_(kMaxNesting),
        list_(list) {
    error_.file = file;
    if (parser_ == nullptr) {
      error_.what = "out of memory";
      return;
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Impl::OnStart, &Impl::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Impl::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &Impl::OnDoctype);
    XML_SetEntityDeclHandler(parser_, &Impl::OnEntityDecl);
    XML_SetCommentHandler(parser_, &Impl::OnComment);
    XML_SetProcessingInstructionHandler(parser_, &Impl::OnInstruction);
    XML_SetStartCdataSectionHandler(parser_, &Impl::OnCdata);
    if (list) {
      const std::string_view opening = ListTags(*list).first;
      if (XML_Parse(parser_, opening.data(), static_cast<int>(opening.size()), XML_FALSE) !=
          XML_STATUS_OK) {
        error_.what = XML_ErrorString(XML_GetErrorCode(parser_));
      }
      opening_size_ = static_cast<int64_t>(opening.size());
    }
  }

  // The tags that open and close a list inside the root, around a run of its entries.
  static std::pair<std::string_view, std::string_view> ListTags(XmlList list) {
    switch (list) {
      case XmlList::kComponents: return {"<export><components>", "</components></export>"};
      case XmlList::kLibparts: return {"<export><libparts>", "</libparts></export>"};
      case XmlList::kNets: break;
    }
    return {"<export><nets>", "</nets></export>"};
  }

  ~Impl() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }

  bool Parse(std::string_view block, bool last) {
    if (!error_.ok()) return false;
    if (!list_) return Gather(block, last, last);
    // A run of entries: its end is not the document's, which the closing tags stand in for.
    if (list_end_ < 0 && !Gather(block, false, last)) return false;
    if (!last || list_end_ >= 0) return true;
    return Feed(ListTags(*list_).second, true);
  }

  // expat scans an unfinished token again from its start at every call. While one is long,
  // blocks are gathered until they at least match what expat holds, so that a huge token costs
  // linear time instead of quadratic. `flush` hands over everything held; `last` also ends the
  // document.
  bool Gather(std::string_view block, bool last, bool flush) {
    constexpr int64_t kGatherFrom = 256 * 1024;
    if (!gathered_.empty() || (unparsed_ > kGatherFrom && !flush)) {
      gathered_.append(block);
      if (!flush && static_cast<int64_t>(gathered_.size()) < unparsed_) return true;
      bool ok = Feed(gathered_, last);
      gathered_.clear();
      return ok;
    }
    return Feed(block, last);
  }

  bool Feed(std::string_view block, bool last) {
    // expat takes an int length; a block larger than that goes in pieces.
    constexpr size_t kLargestPiece = size_t{1} << 30;
    do {
      std::string_view piece = block.substr(0, kLargestPiece);
      block.remove_prefix(piece.size());
      bool final_piece = last && block.empty();
      current_.text = piece;
      if (XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), final_piece) !=
          XML_STATUS_OK) {
        if (list_end_ >= 0 && error_.ok()) return true;  // stopped at the list's end tag
        if (error_.ok()) {
          const XML_Error code = XML_GetErrorCode(parser_);
          FailHere(final_piece && EndsEarly(code)
                       ? std::string("the netlist ends early: ") + XML_ErrorString(code)
                       : std::string(XML_ErrorString(code)));
        }
        return false;
      }
      // expat reports some errors only in a later call, at a token that began in this piece.
      previous_text_.assign(piece);
      previous_ = current_;
      previous_.text = previous_text_;
      for (size_t k = piece.size(); k > 0; --k) {
        if (piece[k - 1] == '\n' || piece[k - 1] == '\r') {
          current_.line_start_before = current_.start + static_cast<int64_t>(k);
          break;
        }
      }
      current_.start += static_cast<int64_t>(piece.size());
      current_.text = {};
      int64_t parsed_to = XML_GetCurrentByteIndex(parser_);
      unparsed_ = parsed_to >= 0 ? current_.start - parsed_to : 0;
    } while (!block.empty());
    if (last && error_.ok() && !seen_root_) FailHere("not a KiCad netlist (expected '<export')");
    return error_.ok();
  }

  // Locates an error at expat's current position, or at the nearest `opener` before it when
  // expat reports a declaration only once it has read past its start. expat counts columns in
  // characters; the messages count bytes, so the column comes from the text where it is at hand.
  bool FailHere(std::string what, std::string_view opener = {}) {
    int64_t offset = XML_GetCurrentByteIndex(parser_);
    error_.line = static_cast<int64_t>(XML_GetCurrentLineNumber(parser_));
    error_.column = static_cast<int64_t>(XML_GetCurrentColumnNumber(parser_)) + 1;
    if (!Locate(current_, opener, offset) && !Locate(previous_, opener, offset) &&
        offset >= current_.line_start_before && offset < current_.start) {
      // A token that began before the pieces at hand, on the line the last piece ended in.
      error_.column = offset - current_.line_start_before + 1;
    }
    error_.what = std::move(what);
    XML_StopParser(parser_, XML_FALSE);
    return false;
  }

  // A stretch of the document with where it lies in the whole.
  struct Window {
    std::string_view text;
    int64_t start = 0;              // offset of text[0] in the document
    int64_t line_start_before = 0;  // offset where the line that runs into text[0] begins
  };

  // Sets the error's byte column when `offset` lies in `window`.
  bool Locate(const Window& window, std::string_view opener, int64_t offset) {
    const std::string_view text = window.text;
    if (offset < window.start || offset > window.start + static_cast<int64_t>(text.size())) {
      return false;
    }
    size_t within = static_cast<size_t>(offset - window.start);
    if (!opener.empty()) {
      size_t found = text.substr(0, within).rfind(opener);
      if (found != std::string_view::npos) {
        for (size_t k = found; k < within; ++k) {
          bool crlf = text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n';
          if (text[k] == '\n' || (text[k] == '\r' && !crlf)) --error_.line;
        }
        within = found;
      }
    }
    int64_t line_start = window.line_start_before;
    for (size_t k = within; k > 0; --k) {
      if (text[k - 1] == '\n' || text[k - 1] == '\r') {
        line_start = window.start + static_cast<int64_t>(k);
        break;
      }
    }
    error_.column = window.start + static_cast<int64_t>(within) - line_start + 1;
    return true;
  }

  // No exception may unwind through expat's C frames: running out of memory in a handler stops
  // the parse with an error instead.
  static void OnStart(void* user, const char* name, const char** attributes) {
    Impl& self = *static_cast<Impl*>(user);
    try {
      self.Start(name, attributes);
    } catch (const std::bad_alloc&) {
      self.FailHere("out of memory");
    } catch (const std::length_error& error) {  // a design too large for 32-bit ids
      self.FailHere(error.what());
    }
  }
  static void OnEnd(void* user, const char* /*name*/) {
    Impl& self = *static_cast<Impl*>(user);
    try {
      self.End();
    } catch (const std::bad_alloc&) {
      self.FailHere("out of memory");
    } catch (const std::length_error& error) {
      self.FailHere(error.what());
    }
  }
  static void OnText(void* user, const char* text, int length) {
    Impl& self = *static_cast<Impl*>(user);
    if (self.depth_ == 0 || !self.error_.ok()) return;
    const Frame& frame = self.frames_[self.depth_ - 1];
    if (frame.text == nullptr) return;
    try {
      frame.text->append(text, static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
      self.FailHere("out of memory");
    }
  }
  static void OnDoctype(void* user, const char*, const char*, const char*, int) {
    static_cast<Impl*>(user)->FailHere("a document type declaration is not allowed", "<!DOCTYPE");
  }
  static void OnEntityDecl(void* user, const char*, int, const char*, int, const char*,
                           const char*, const char*, const char*) {
    static_cast<Impl*>(user)->FailHere("an entity declaration is not allowed", "<!ENTITY");
  }
  static void OnComment(void* user, const char*) {
    static_cast<Impl*>(user)->saw_other_markup_ = true;
  }
  static void OnInstruction(void* user, const char*, const char*) {
    static_cast<Impl*>(user)->saw_other_markup_ = true;
  }
  static void OnCdata(void* user) { static_cast<Impl*>(user)->saw_other_markup_ = true; }

  void Start(const char* name, const char** attributes) {
    if (!error_.ok()) return;
    if (depth_ == kMaxNesting) {
      FailHere("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
      return;
    }
    Keyword keyword = LookupKeyword(name);
    Frame frame;
    if (depth_ == 0) {
      seen_root_ = true;
      if (keyword != Keyword::kExport) {
        FailHere("not a KiCad netlist (expected '<export')");
        return;
      }
      frame.context = Context::kExport;
    } else if (!Enter(frames_[depth_ - 1].context, keyword, attributes, frame)) {
      return;
    }
    frames_[depth_++] = frame;
  }

  bool Enter(Context parent, Keyword keyword, const char** attributes, Frame& frame) {
    using K = Keyword;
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
          sheet_.name = AttributeOrEmpty(attributes, "name");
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
            if (ParseWholeNumber(AttributeOrEmpty(attributes, "number"), number) && number >= 1 &&
                number <= static_cast<int64_t>(sheet_.comments.size())) {
              sheet_.comments[number - 1] = AttributeOrEmpty(attributes, "value");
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
          const char* reference = Attribute(attributes, "ref");
          if (reference == nullptr) return FailHere("a component without a ref attribute");
          comp_.reference = reference;
        }
        break;
      case Context::kComp:
        switch (keyword) {
          case K::kValue: text(comp_.value); break;
          case K::kFootprint: text(comp_.footprint); break;
          case K::kTstamp:
          case K::kTstamps: text(scratch_, Context::kTimestamp); break;
          case K::kLibsource:
            comp_.lib = AttributeOrEmpty(attributes, "lib");
            comp_.part = AttributeOrEmpty(attributes, "part");
            break;
          default: break;
        }
        break;
      case Context::kLibparts:
        if (keyword == K::kLibpart) {
          frame.context = Context::kLibpart;
          builder_.BeginLibPart(AttributeOrEmpty(attributes, "lib"),
                                AttributeOrEmpty(attributes, "part"));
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
          builder_.AddLibPin(AttributeOrEmpty(attributes, "num"),
                             AttributeOrEmpty(attributes, "name"),
                             AttributeOrEmpty(attributes, "type"));
        }
        break;
      case Context::kNets:
        if (keyword == K::kNet) {
          frame.context = Context::kNet;
          const char* code_text = Attribute(attributes, "code");
          if (code_text == nullptr) return FailHere("a net without a code attribute");
          int64_t code = 0;
          if (!ParseWholeNumber(code_text, code)) {
            return FailHere("net code '" + ForMessage(code_text) + "' is not a whole number");
          }
          builder_.BeginNet(code, AttributeOrEmpty(attributes, "name"));
        }
        break;
      case Context::kNet:
        if (keyword == K::kNode) {
          NodeRecord node;
          const char* reference = Attribute(attributes, "ref");
          const char* pin = Attribute(attributes, "pin");
          if (reference == nullptr) return FailHere("a node without a ref attribute");
          if (pin == nullptr) return FailHere("a node without a pin attribute");
          node.reference = reference;
          node.pin = pin;
          node.pin_function = AttributeOrEmpty(attributes, "pinfunction");
          node.pin_type = AttributeOrEmpty(attributes, "pintype");
          builder_.AddNode(node);
        }
        break;
      default:
        break;  // children of skipped elements and of text fields are skipped too
    }
    return true;
  }

  void End() {
    if (!error_.ok() || depth_ == 0) return;
    if (list_ && depth_ == 2) {
      // The end tag of the list: what follows is the rest of the document's to read.
      list_end_ = XML_GetCurrentByteIndex(parser_) - opening_size_;
      XML_StopParser(parser_, XML_FALSE);
      return;
    }
    const Frame& frame = frames_[--depth_];
    switch (frame.context) {
      case Context::kSheet: {
        SheetRecord record;
        record.name = sheet_.name;
        record.source = sheet_.source;
        record.date = sheet_.date;
        record.rev = sheet_.rev;
        record.title = sheet_.title;
        record.company = sheet_.company;
        for (size_t k = 0; k < record.comments.size(); ++k) record.comments[k] = sheet_.comments[k];
        builder_.AddSheet(record);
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
        builder_.AddComponent(record);
        break;
      }
      case Context::kTimestamp:
        if (comp_.timestamp.empty()) comp_.timestamp = FirstTimestamp(scratch_);
        break;
      case Context::kAlias:
        builder_.AddLibPartAlias(scratch_);
        break;
      default:
        break;
    }
  }

  std::optional<XmlList> OpenList() const {
    if (depth_ != 2 || frames_[0].context != Context::kExport) return {};
    switch (frames_[1].context) {
      case Context::kComponents: return XmlList::kComponents;
      case Context::kLibparts: return XmlList::kLibparts;
      case Context::kNets: return XmlList::kNets;
      default: return {};
    }
  }

  DesignSink& builder_;
  XML_Parser parser_;
  ReadError error_;
  Window current_;   // the piece expat is parsing
  Window previous_;  // the piece before it, in previous_text_
  std::string previous_text_;
  int64_t unparsed_ = 0;  // bytes given to expat that it has not finished with
  std::string gathered_;
  std::vector<Frame> frames_;
  int depth_ = 0;
  bool seen_root_ = false;
  SheetTexts sheet_;
  CompTexts comp_;
  std::string scratch_;
  std::optional<XmlList> list_;  // set for a reader of a run of entries
  int64_t opening_size_ = 0;     // of the tags given before the run
  int64_t list_end_ = -1;
  bool saw_other_markup_ = false;
};

XmlReader::XmlReader(const std::string& file, DesignSink& sink)
    : impl_(std::make_unique<Impl>(file, sink)) {}

XmlReader::XmlReader(const std::string& file, DesignSink& sink, XmlList list)
    : impl_(std::make_unique<Impl>(file, sink, list)) {}

XmlReader::~XmlReader() = default;

bool XmlReader::Parse(std::string_view block, bool last) { return impl_->Parse(block, last); }

const ReadError& XmlReader::error() const { return impl_->error_; }

std::optional<XmlList> XmlReader::open_list() const { return impl_->OpenList(); }

int64_t XmlReader::list_end() const { return impl_->list_end_; }

bool XmlReader::saw_other_markup() const { return impl_->saw_other_markup_; }

}  // namespace quorbel
