#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CommandLine.h"
#include "Design.h"
#include "NetlistStream.h"
#include "SessionLog.h"
#include "SymbolText.h"
#include "quorbel_symbols.h"

namespace quorbel {

/// One netlisting session over one design: the design, the two streams and the state of every
/// traversal, with one method for each operation of the C interface and the same results.
/// Texts are never null here; the C layer turns null pointers into empty texts.
class Session {
 public:
  /// `console` is where the session log goes besides the --log file (standard error).
  explicit Session(int console = 2);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int32_t InitNetDLL(const char* command_line, const char* output_name);
  int32_t NetDLLCleanup();
  bool is_open() const { return open_; }

  int32_t GetNetCount() const;
  int32_t MakeNetCurrent(int32_t index);
  int32_t FirstNetPin();
  int32_t NextNetPin();
  int32_t SortNets();
  int32_t LoadInstance();
  int32_t SetFirst(const char* what);
  int32_t SetNext(const char* what);
  int32_t LoadFieldString(const char* buffer);

  int32_t CopySymbol(int32_t index, char* buffer);
  int32_t SymbolLength(int32_t index);
  int32_t GetStandardSymbol(int32_t index) const;
  int32_t WriteSymbol(int32_t stream, int32_t index);

  static int32_t CLen(const char* buffer);
  int32_t PadSpaces(char* buffer, int32_t width);
  static int32_t GetSymbolChar(int32_t position, const char* buffer);

  int32_t SetCharSet(const char* text);
  int32_t SymbolInCharSet(const char* buffer) const;
  int32_t SetNumberWidth(int32_t width);
  int32_t WriteInteger(int32_t stream, int32_t value);
  int32_t SetPinMap(int32_t entry, const char* text);
  int32_t WriteMap(int32_t stream, int32_t code);
  int32_t WriteString(int32_t stream, const char* text);
  int32_t WriteCrLf(int32_t stream);
  int32_t InsertFileInPM(const char* output_name);
  /// The worst line of the latest session's log as a character code: 'E', 'W' or 0.
  int32_t GetLogSeverity();
  /// The latest session's log lines into `buffer` of `size` bytes, cut and NUL-ended. The
  /// length of the whole text.
  int32_t CopySessionLog(char* buffer, int32_t size);

  /// Logs that memory ran out, without needing any, and ends an open session unfinished.
  void FailOutOfMemory() noexcept;

  /// Standard symbol `index` of the current objects; empty where there is none.
  std::string_view Symbol(int32_t index);

 private:
  /// Whether standard symbol `index` of the current objects is known to be ASCII without
  /// reading it: its characters are then its bytes.
  bool SymbolIsAscii(int32_t index) const;
  /// The symbols the rows do not read for every pin.
  std::string_view OtherSymbol(int32_t index);
  /// InitNetDLL but for the flush of the log.
  int32_t OpenOrFail(const char* command_line, const char* output_name);
  int32_t OpenSession(const char* command_line, const char* output_name);
  /// Whether the design, the log, the output and the project list are different files; logs
  /// the first two that are one file.
  bool FilesAreDistinct(const CommandLine& options, const std::string& output);
  void Reset();
  void LogError(std::string_view what);
  bool Write(int32_t stream, std::string_view text);
  /// Makes `part` current with its first pin and that pin's net.
  void EnterPart(Id part);
  void SelectPartPin(uint32_t position);

  SessionLog log_;
  NetlistStream output_;
  bool open_ = false;
  std::string output_name_;
  /// The options of the latest InitNetDLL, also when it failed; InsertFileInPM reads them.
  std::optional<std::string> project_file_;

  Design design_;
  /// Whether every text in the design's arena is ASCII, as nearly every design's is. The
  /// symbols not drawn from it are ASCII by making (the net kind, node numbers, pin types), but
  /// for short pin numbers, which their pins keep; so in such a design SymbolLength reads no
  /// text.
  bool texts_ascii_ = false;
  std::vector<Id> net_order_;  ///< net index to net, as MakeNetCurrent walks them
  /// Whether SortNets reordered net_order_. In file order the nets' nodes follow one another,
  /// and the look-ahead of the net walk's pins already reaches into the next nets.
  bool nets_sorted_ = false;
  std::unordered_map<std::string_view, Id> parts_by_reference_;  ///< built at first need

  // What the symbols describe.
  Id net_ = kNone;
  Id part_ = kNone;
  Id pin_ = kNone;
  // Positions of the traversals. pin_ belongs to the traversal that set it last, and only
  // that traversal's "next" call goes on from it.
  enum class Walk : uint8_t { kNone, kNet, kPart };
  Walk walk_ = Walk::kNone;
  uint32_t net_pin_position_ = 0;   ///< of pin_ among the current net's nodes
  uint32_t part_pin_position_ = 0;  ///< of pin_ among the current part's pins
  /// Whether a symbol of a pin or part was read since the net walk last moved. A format that
  /// walks the nets only for their names reads none, and the look-ahead for pins' and parts'
  /// texts would then only take memory bandwidth from the walk.
  bool pin_symbols_read_ = false;
  Id part_walk_ = kNone;  ///< the part SetFirst/SetNext("ALL")/LoadFieldString made current
  Id load_walk_ = kNone;  ///< the part LoadInstance loaded last

  /// A character set and the text it was made from.
  struct CharSet {
    std::string text;
    std::array<bool, 256> members{};
  };
  /// The current set and the one before it; both start empty.
  std::array<CharSet, 2> char_sets_{};
  size_t current_char_set_ = 0;
  int number_width_ = 1;
  std::array<std::optional<std::string>, 8> pin_map_{};
  char number_text_[32] = {};  ///< symbol 10 at the current width
  /// The symbol buffer PadSpaces fitted last and the length in bytes it left there (more than
  /// its width where the text has characters of several bytes): a row pads each
  /// column and writes it next, and measuring it again there was most of the fifth of the walk
  /// that went to measuring texts. Null once a write found another text there.
  const char* fitted_ = nullptr;
  size_t fitted_length_ = 0;
};

// The operations each row of a netlist calls many times are defined here, so that the C layer
// reaches them without a further call.

inline std::string_view Session::Symbol(int32_t index) {
  if (!open_) return {};
  switch (index) {
    case QUORBEL_SYMBOL_NET_NAME:
      return net_ != kNone ? design_.Text(design_.nets[static_cast<size_t>(net_)].name)
                           : std::string_view();
    case QUORBEL_SYMBOL_REFERENCE:
      pin_symbols_read_ = true;
      return part_ != kNone ? design_.Text(design_.parts[static_cast<size_t>(part_)].reference)
                            : std::string_view();
    case QUORBEL_SYMBOL_PIN_NUMBER:
      pin_symbols_read_ = true;
      return pin_ != kNone ? design_.Number(design_.pins[static_cast<size_t>(pin_)])
                           : std::string_view();
    case QUORBEL_SYMBOL_PIN_NAME:
      pin_symbols_read_ = true;
      return pin_ != kNone ? design_.Text(design_.pins[static_cast<size_t>(pin_)].name)
                           : std::string_view();
    case QUORBEL_SYMBOL_VALUE:
      pin_symbols_read_ = true;
      return part_ != kNone ? design_.Text(design_.parts[static_cast<size_t>(part_)].value)
                            : std::string_view();
    default: return OtherSymbol(index);
  }
}

inline int32_t Session::CopySymbol(int32_t index, char* buffer) {
  const std::string_view text = Symbol(index);
  const size_t length = BufferCut(text);
  if (length <= kShortText) {
    CopyShortText(buffer, text.data(), length);
  } else {
    std::memcpy(buffer, text.data(), length);
  }
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

inline bool Session::SymbolIsAscii(int32_t index) const {
  if (index != QUORBEL_SYMBOL_PIN_NUMBER || pin_ == kNone) return texts_ascii_;
  const PinNumber& number = design_.pins[static_cast<size_t>(pin_)].number;
  return number.InArena() ? texts_ascii_ : number.InlineIsAscii();
}

inline int32_t Session::SymbolLength(int32_t index) {
  const std::string_view text = Symbol(index);
  const size_t length = SymbolIsAscii(index) ? text.size() : TextLength(text.data(), text.size());
  return static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
}

inline bool Session::Write(int32_t stream, std::string_view text) {
  if (!open_) return false;
  if (stream == 1) {
    output_.Write(text);
    return !output_.failed();
  }
  if (stream == 0) {
    log_.Write(text);
    return true;
  }
  return false;
}

inline int32_t Session::WriteSymbol(int32_t stream, int32_t index) {
  return Write(stream, Symbol(index)) ? 0 : 1;
}

inline int32_t Session::WriteString(int32_t stream, const char* text) {
  if (stream != 1 || !open_) return Write(stream, text) ? 0 : 1;
  // The column PadSpaces just fitted is copied as long as PadSpaces left it, and the copy
  // proves that length on the way: the caller may have changed the buffer since. It reads no
  // more than the symbol buffer holds.
  if (text == fitted_) {
    if (output_.WriteIfLength(text, fitted_length_)) return output_.failed() ? 1 : 0;
    fitted_ = nullptr;
  }
  // Any other text is copied up to its NUL in one pass, not measured first and copied after:
  // a buffer the program has just filled is slow to read back, and is read once so.
  if (output_.WriteShortText(text)) return output_.failed() ? 1 : 0;
  return Write(stream, text) ? 0 : 1;
}

inline int32_t Session::WriteCrLf(int32_t stream) {
  if (!open_) return 1;
  if (stream == 0) {
    log_.EndLine();
    return 0;
  }
  return Write(stream, "\r\n") ? 0 : 1;
}

inline int32_t Session::PadSpaces(char* buffer, int32_t width) {
  const size_t wanted = static_cast<size_t>(std::clamp<int32_t>(width, 0, kSymbolBufferText));
  // Where the first `wanted` bytes are ASCII, the text is cut after them, or filled from its
  // end, whatever it holds beyond them: only a text that is not leaves the plain way. The
  // buffer holds `wanted` bytes that PadSpaces may write, so the test reads them all, and a
  // column takes the same branches on every row.
  const size_t length = strnlen(buffer, wanted);
  size_t bytes = wanted;
  size_t characters = wanted;
  if (IsAsciiPrefix(buffer, length, wanted)) {
    FillSpaces(buffer + length, wanted - length);
  } else {
    characters = FitText(buffer, wanted, bytes);
  }
  buffer[bytes] = '\0';
  // The text is exactly `bytes` long now, and a row writes it next.
  fitted_ = bytes <= kShortText ? buffer : nullptr;
  fitted_length_ = bytes;
  return static_cast<int32_t>(characters);
}

inline int32_t Session::GetSymbolChar(int32_t position, const char* buffer) {
  if (position < 0 || static_cast<size_t>(position) >= kSymbolBufferText) return 0;
  // The character is inside the text when no NUL comes before it; the text beyond it is never
  // read, so reading a text character by character costs no more than the text's length.
  for (int32_t i = 0; i < position; ++i) {
    if (buffer[i] == '\0') return 0;
  }
  return static_cast<unsigned char>(buffer[position]);
}

}  // namespace quorbel
