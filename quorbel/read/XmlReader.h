#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSink.h"
#include "ReadResult.h"
#include "XmlContent.h"

namespace quorbel {

/// Reads an XML netlist handed over in blocks, so that memory holds the design and never the
/// document. Document type declarations are refused, which rules out entity expansion attacks.
class XmlReader {
 public:
  /// Errors will name `file`; what is read goes to `sink`, which must outlive the reader.
  XmlReader(const std::string& file, DesignSink& sink);
  /// A reader for a run of `list`'s entries cut out of a UTF-8 document: it starts as if inside
  /// `<export><LIST>`, and stops without error at the list's end tag if the run holds it. At
  /// `last` it closes the list and the root itself, unless the run did.
  XmlReader(const std::string& file, DesignSink& sink, XmlList list);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  /// Parses the next `block` of the document; `last` marks the end of the document (the block may
  /// then be empty). Gives false from the first error on; error() then says where and why.
  bool Parse(std::string_view block, bool last);

  /// The first error, located by line and byte column; ok() while there is none.
  const ReadError& error() const;

  /// The list whose entries the reader stands between: the open elements are the root and that
  /// list. Empty anywhere else.
  std::optional<XmlList> open_list() const;
  /// For a reader of a run of entries: where the list's end tag begins in the bytes given, or -1
  /// while it has not come.
  int64_t list_end() const;
  /// Whether the bytes so far held a comment, a CDATA section or a processing instruction, inside
  /// which a cut might have fallen.
  bool saw_other_markup() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorbel
