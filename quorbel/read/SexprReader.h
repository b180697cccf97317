#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DesignSink.h"
#include "ReadResult.h"

namespace quorbel {

/// Reads the S-expression netlist in `text[0, size)` (the whole file) into `sink`. `text[size]`
/// must be a NUL byte, which ends the scanning loops. Quoted atoms are unescaped in place, so the
/// text is changed. Errors name `file` and give the line and byte column.
ReadError ReadSexprNetlist(char* text, size_t size, const std::string& file,
                           DesignSink& sink);

/// A netlist text that arrives as the reader goes: the bytes read so far are `data[0, size)`,
/// with a NUL after them.
class SexprInput {
 public:
  /// Reads more of the file after the `size` bytes held. The bytes before `keep_from` are not
  /// looked at again, so the input may drop them, moving the rest down by `dropped` bytes; `data`
  /// may move too. Gives false at the end of the file, and when reading fails, which sets
  /// `error`.
  virtual bool ReadMore(size_t keep_from) = 0;

  char* data = nullptr;
  size_t size = 0;
  size_t dropped = 0;  ///< by the last ReadMore
  std::string error;

 protected:
  ~SexprInput() = default;
};

/// Reads the S-expression netlist that `input` delivers, asking it for more whenever the bytes
/// held run out, so that only the part of the file that a pending record spans stays in memory.
ReadError ReadSexprNetlist(SexprInput& input, const std::string& file, DesignSink& sink);

/// The same for a text held in a string.
inline ReadError ReadSexprNetlist(std::string& text, const std::string& file,
                                  DesignSink& sink) {
  return ReadSexprNetlist(text.data(), text.size(), file, sink);
}

/// The lists of a netlist whose entries stand on their own, so that a stretch of the text that
/// begins or ends between two of their entries can be read apart from the rest.
enum class SexprList : uint8_t { kComponents, kLibparts, kNets };

/// Where a stretch of a netlist's text stands in the whole.
struct SexprStretch {
  /// Empty where the stretch begins the file; else it begins between two entries of this list,
  /// as if after "(export ... (LIST".
  std::optional<SexprList> starts_in;
  /// Empty where the stretch ends the file; else it must end between two entries of this list:
  /// outside any quoted atom, with the root and this list the only lists open. The text after
  /// it must begin with a parenthesis, which ends a bare atom there as the stretch's end does.
  std::optional<SexprList> ends_in;
};

/// Reads the stretch of an S-expression netlist that `input` delivers into `sink`, making the
/// calls that the reading of the whole file makes for those bytes. Gives false where the stretch
/// does not read or does not end as `stretch` says; what is wrong is not told, since the lines
/// and columns of the stretch are not those of the file.
bool ReadSexprStretch(SexprInput& input, const SexprStretch& stretch, DesignSink& sink);

}  // namespace quorbel
