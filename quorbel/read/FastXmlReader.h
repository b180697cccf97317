#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DesignSink.h"
#include "XmlContent.h"

namespace quorbel {

/// A fast path for the plain XML that KiCad writes: UTF-8, an optional XML declaration, elements
/// with ASCII names, attributes, character data and the references XML predefines, and nothing
/// else. Whatever lies outside that (a document type declaration, a comment, a CDATA section, a
/// processing instruction, another encoding, a name outside ASCII, an entity of any other name)
/// and every fault of the XML or of the netlist makes it decline, never report: the caller then
/// throws away what it handed over and reads the document again with XmlReader, which finds the
/// same design or tells the fault exactly. So a document it reads to the end, XmlReader reads the
/// same; it checks the XML it takes as strictly as expat does, stricter where that is simpler.
class FastXmlReader {
 public:
  /// What is read goes to `sink`, which must outlive the reader.
  explicit FastXmlReader(DesignSink& sink);
  /// A reader for a run of `list`'s entries cut out of a UTF-8 document, as XmlReader's of the
  /// same list: it starts as if inside `<export><LIST>` and stops at the list's end tag if the
  /// run holds it.
  FastXmlReader(DesignSink& sink, XmlList list);
  ~FastXmlReader();
  FastXmlReader(const FastXmlReader&) = delete;
  FastXmlReader& operator=(const FastXmlReader&) = delete;

  /// Room for the next `count` bytes of the document, to be filled and then handed over with
  /// ParseBuffer, so that a file is read straight into the reader. Valid until then.
  char* Buffer(size_t count);
  /// Parses the `count` bytes written into Buffer; `last` marks the end of the document. False
  /// from the first thing the reader declines on; what it handed over is then to be dropped.
  bool ParseBuffer(size_t count, bool last);
  /// Parses the next `block` of the document, the same as Buffer, a copy and ParseBuffer.
  bool Parse(std::string_view block, bool last);

  /// Whether the reader has declined the document.
  bool declined() const { return declined_; }
  /// The list whose entries the reader stands between, as XmlReader::open_list.
  std::optional<XmlList> open_list() const { return content_.open_list(); }
  /// For a reader of a run of entries: where the list's end tag begins in the bytes given (their
  /// count at the end of a run without it), or -1 while it has not come.
  int64_t list_end() const { return list_end_; }

 private:
  enum class Step : uint8_t { kDone, kMore, kDecline };
  // More attributes than any element of a netlist has; past this, the search for duplicates
  // would cost time quadratic in their count, and expat takes the element instead.
  static constexpr size_t kMostAttributes = 32;

  Step Prolog(const char*& at, const char* end, bool last);
  const char* Scan(const char* at, const char* end, bool last);
  Step StartTag(const char*& at, const char* end);
  Step EndTag(const char*& at, const char* end);
  bool TakeText(const char* at, const char* end);
  bool Finish();
  bool Decline();

  XmlContent content_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t held_ = 0;         // bytes of an unfinished token kept at the front of the buffer
  int64_t dropped_ = 0;     // bytes of the document before the buffer's first
  size_t retry_at_ = 0;     // bytes the buffer must hold before a cut token is scanned again
  bool at_start_ = true;    // the document's first bytes, where a declaration may stand
  std::optional<XmlList> list_;
  int64_t list_end_ = -1;
  bool declined_ = false;

  std::string names_;               // of the open elements, one after another
  std::vector<size_t> name_ends_;   // where each ends in names_
  std::array<XmlAttribute, kMostAttributes> attributes_;  // of the start tag at hand
  std::string decoded_;  // attribute values with references undone or blanks normalised
  std::array<std::pair<size_t, size_t>, kMostAttributes> decoded_at_;  // where in decoded_
  std::string text_;     // character data with references undone or line ends normalised
};

}  // namespace quorbel
