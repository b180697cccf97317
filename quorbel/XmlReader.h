#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DesignBuilder.h"
#include "ReadResult.h"

namespace quorbel {

/// Reads an XML netlist handed over in blocks, so that memory holds the design and never the
/// document. Document type declarations are refused, which rules out entity expansion attacks.
class XmlReader {
 public:
  /// Errors will name `file`; what is read goes to `builder`, which must outlive the reader.
  XmlReader(const std::string& file, DesignBuilder& builder);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  /// Parses the next `block` of the document; `last` marks the end of the document (the block may
  /// then be empty). Gives false from the first error on; error() then says where and why.
  bool Parse(std::string_view block, bool last);

  /// The first error, located by line and byte column; ok() while there is none.
  const ReadError& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorbel
