#include "XmlReader.h"

#include <expat.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorbel {
namespace {

// The errors expat gives at the end of a document that was cut short. Its words ("no element
// found" for a root left open) do not tell a user who did not know the file was cut.
bool EndsEarly(XML_Error code) {
  return code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
         code == XML_ERROR_PARTIAL_CHAR || code == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

}  // namespace

struct XmlReader::Impl {
  Impl(const std::string& file, DesignSink& sink, std::optional<XmlList> list = {})
      : content_(sink), parser_(XML_ParserCreate(list ? "UTF-8" : nullptr)), list_(list) {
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
    if (last && error_.ok() && !content_.seen_root()) FailHere("not a KiCad netlist (expected '<export')");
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
    if (!self.error_.ok()) return;
    try {
      self.content_.Text(std::string_view(text, static_cast<size_t>(length)));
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
    attributes_.clear();
    for (; attributes[0] != nullptr; attributes += 2) {
      attributes_.push_back({attributes[0], attributes[1]});
    }
    if (!content_.Start(name, attributes_)) FailHere(content_.failure());
  }

  void End() {
    if (!error_.ok() || content_.depth() == 0) return;
    if (list_ && content_.depth() == 2) {
      // The end tag of the list: what follows is the rest of the document's to read.
      list_end_ = XML_GetCurrentByteIndex(parser_) - opening_size_;
      XML_StopParser(parser_, XML_FALSE);
      return;
    }
    content_.End();
  }

  XmlContent content_;
  std::vector<XmlAttribute> attributes_;  // of the start tag at hand, kept for its capacity
  XML_Parser parser_;
  ReadError error_;
  Window current_;   // the piece expat is parsing
  Window previous_;  // the piece before it, in previous_text_
  std::string previous_text_;
  int64_t unparsed_ = 0;  // bytes given to expat that it has not finished with
  std::string gathered_;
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

std::optional<XmlList> XmlReader::open_list() const { return impl_->content_.open_list(); }

int64_t XmlReader::list_end() const { return impl_->list_end_; }

bool XmlReader::saw_other_markup() const { return impl_->saw_other_markup_; }

}  // namespace quorbel
