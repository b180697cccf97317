#include "SexprReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NetlistVocabulary.h"

namespace quorbel {
namespace {

// The scanning loops stop at a NUL byte and only then compare with the end: the text always has
// a NUL after its last byte, and a NUL inside it is an ordinary byte of an atom.
enum CharClass : uint8_t { kAtomChar, kBlank, kNewline, kOpen, kClose, kQuote, kNul };

constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> table{};  // every other byte, UTF-8 included, belongs to an atom
  table[0] = kNul;
  table[' '] = table['\t'] = table['\r'] = table['\f'] = table['\v'] = kBlank;
  table['\n'] = kNewline;
  table['('] = kOpen;
  table[')'] = kClose;
  table['"'] = kQuote;
  return table;
}
constexpr std::array<uint8_t, 256> kCharClass = MakeCharClasses();

// Inside quotes only the closing quote, a backslash and a line end need a second look.
enum QuotedClass : uint8_t { kPlain, kEndQuote, kBackslash, kLineEnd, kQuotedNul };

constexpr std::array<uint8_t, 256> MakeQuotedClasses() {
  std::array<uint8_t, 256> table{};
  table[0] = kQuotedNul;
  table['"'] = kEndQuote;
  table['\\'] = kBackslash;
  table['\n'] = kLineEnd;
  return table;
}
constexpr std::array<uint8_t, 256> kQuotedClass = MakeQuotedClasses();

inline uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// The scans below look at 16 bytes at a time while all of them lie within the text, and leave
// the last few bytes and everything that needs a second look to the table loops.
#if defined(__SSE2__)
inline __m128i Load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline unsigned Mask(__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); }
#endif

// The first byte at or after `at` that is not an atom character.
inline size_t SkipAtomChars(const char* p, size_t at, size_t n) {
#if defined(__SSE2__)
  // Every byte that ends an atom is '(', ')' or at most '"'; a few bytes up to '"' (controls
  // other than blanks, '!') do not end it and get looked up.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i open = _mm_set1_epi8('(');
  const __m128i close = _mm_set1_epi8(')');
  while (at + 16 <= n) {
    const __m128i bytes = Load16(p + at);
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, quote), bytes);
    const unsigned mask = Mask(_mm_or_si128(
        low, _mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, close))));
    if (mask == 0) {
      at += 16;
      continue;
    }
    at += static_cast<size_t>(__builtin_ctz(mask));
    if (kCharClass[Byte(p[at])] != kAtomChar) return at;
    ++at;
  }
#else
  (void)n;
#endif
  while (kCharClass[Byte(p[at])] == kAtomChar) ++at;
  return at;
}

// The first byte at or after `at` of a quoted atom that is a quote, backslash, line feed or NUL.
inline size_t SkipQuotedPlain(const char* p, size_t at, size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (at + 16 <= n) {
    const __m128i bytes = Load16(p + at);
    const unsigned mask = Mask(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, newline), _mm_cmpeq_epi8(bytes, zero))));
    if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
    at += 16;
  }
#else
  (void)n;
#endif
  while (kQuotedClass[Byte(p[at])] == kPlain) ++at;
  return at;
}

// The first byte at or after `at` that is not a space: the indentation of a line.
inline size_t SkipSpaces(const char* p, size_t at, size_t n) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  while (at + 16 <= n) {
    const unsigned mask = Mask(_mm_cmpeq_epi8(Load16(p + at), space)) ^ 0xFFFFu;
    if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
    at += 16;
  }
#else
  (void)n;
#endif
  while (p[at] == ' ') ++at;
  return at;
}

// What an open list stands for; it decides what its sublists and values mean.
enum class Context : uint8_t {
  kSkip,
  kLeaf,
  kExport,
  kDesign,
  kSheet,
  kTitleBlock,
  kComment,
  kComponents,
  kComp,
  kLibsource,
  kLibparts,
  kLibpart,
  kAliases,
  kLibPins,
  kLibPin,
  kNets,
  kNet,
  kNode,
};

// What a leaf list such as (ref R1) does with its first value.
enum class LeafAction : uint8_t { kStore, kTimestamp, kAlias, kNetCode };

struct Frame {
  Context context = Context::kSkip;
  LeafAction action = LeafAction::kStore;
  bool has_head = false;
  bool has_value = false;
  std::string_view* slot = nullptr;
  size_t offset = 0;  // of the opening parenthesis
  int64_t line = 0;
  int64_t column = 0;
};

struct LibPinRecord {
  std::string_view number, name, type;
};

constexpr const char* kNotANetlist = "not a KiCad netlist (expected '(export')";

// One pass over the text with an explicit stack of open lists. Every view handed on points into
// the text itself: unescaping happens in place, which never lengthens an atom, so views taken
// earlier in a list stay valid until the list closes and its record goes to the builder.
class Parser {
 public:
  Parser(char* text, size_t size, const std::string& file, DesignSink& builder)
      : p_(text), n_(size), builder_(builder), frames_(kMaxNesting) {
    error_.file = file;
  }

  Parser(SexprInput& input, const std::string& file, DesignSink& builder)
      : Parser(input.data, input.size, file, builder) {
    input_ = &input;
  }

  /// A parser of a stretch of the text: where the stretch begins between two entries of a list,
  /// the root and that list stand open, as the reading of the whole file has them there.
  Parser(SexprInput& input, const SexprStretch& stretch, DesignSink& builder)
      : Parser(input, std::string(), builder) {
    ends_in_ = stretch.ends_in;
    if (!stretch.starts_in) return;
    starts_in_list_ = true;
    frames_[0].context = Context::kExport;
    frames_[0].has_head = true;
    frames_[1].context = ListContext(*stretch.starts_in);
    frames_[1].has_head = true;
    depth_ = 2;
  }

  ReadError Run() {
    while (n_ < 3 && More(0)) {
    }
    if (failed_read_) return error_;
    size_t i = 0;
    if (!starts_in_list_ && n_ >= 3 && Byte(p_[0]) == 0xEF && Byte(p_[1]) == 0xBB &&
        Byte(p_[2]) == 0xBF) {
      i = 3;
    }
    // Locals, which the compiler may keep in registers across the calls and the in-place writes;
    // only reading more of the file changes them.
    char* p = p_;
    size_t n = n_;
    auto scan_bare = [this, &p, &n](size_t& at) {
      size_t begin = at;
      for (;;) {
        at = SkipAtomChars(p, at, n);
        if (p[at] != '\0') break;
        if (at < n) {
          ++at;  // a NUL inside the text is part of the atom
          continue;
        }
        const bool more = More(begin);
        p = p_;
        n = n_;
        begin -= shift_;
        at -= shift_;
        if (!more) break;
      }
      return std::string_view(p + begin, at - begin);
    };
    for (;;) {
      uint8_t cls;
      for (;; ++i) {
        cls = kCharClass[Byte(p[i])];
        if (cls == kBlank) continue;
        if (cls != kNewline) break;
        ++line_;
        line_start_ = base_ + i + 1;
        i = SkipSpaces(p, i + 1, n) - 1;
      }
      if (cls == kNul && i == n) {
        const bool more = More(i);
        p = p_;
        n = n_;
        i -= shift_;
        if (more) continue;
        break;
      }
      bool ok = true;
      if (cls == kOpen) {
        ok = Open(i);
        ++i;
        // Nearly every list starts with a bare keyword right after its parenthesis.
        if (ok && kCharClass[Byte(p[i])] == kAtomChar) ok = Head(scan_bare(i));
      } else if (cls == kClose) {
        ok = Close(i);
        ++i;
      } else {
        int64_t line = line_;
        int64_t column = Column(i);
        std::string_view atom;
        if (cls == kQuote) {
          ok = ScanQuoted(i, atom);
          p = p_;
          n = n_;
        } else {
          atom = scan_bare(i);
        }
        ok = ok && Atom(atom, line, column);
      }
      if (!ok) return error_;
    }
    if (failed_read_) return error_;
    if (ends_in_) {
      // The stretch stops short of the file's end, where the whole text must go on between two
      // entries of the list. A quoted atom still open has failed above as unterminated; a bare
      // atom that the stretch's end cut off ends there in the whole text too, since the text
      // after the stretch begins with a parenthesis.
      if (depth_ != 2 || frames_[1].context != ListContext(*ends_in_)) {
        Fail(line_, Column(n_), "the stretch does not end between two entries of its list");
      }
    } else if (depth_ > 0) {
      Fail(line_, Column(n_), "expected ')' but found end of file");
    } else if (!finished_) {
      Fail(0, 0, "the file is empty");
    }
    return error_;
  }

 private:
  static Context ListContext(SexprList list) {
    switch (list) {
      case SexprList::kComponents: return Context::kComponents;
      case SexprList::kLibparts: return Context::kLibparts;
      case SexprList::kNets: break;
    }
    return Context::kNets;
  }

  int64_t Column(size_t i) const { return static_cast<int64_t>(base_ + i - line_start_) + 1; }

  // Asks the input for more text when the bytes held run out at the atom or gap that starts at
  // `token_begin`. Every view a pending record holds lies in its list, which starts at depth 3
  // (export, its section, the record), so the text before that list is done with. The input may
  // drop those bytes: then every index into the text moves down by shift_, which the callers
  // apply to the indices they hold.
  bool More(size_t token_begin) {
    shift_ = 0;
    if (input_ == nullptr || failed_read_) return false;
    size_t keep_from = token_begin;
    if (depth_ >= 3) keep_from = std::min(keep_from, frames_[2].offset - base_);
    char* const old_data = p_;
    const size_t old_size = n_;
    const bool more = input_->ReadMore(keep_from);
    if (!input_->error.empty()) {
      Fail(0, 0, input_->error);
      failed_read_ = true;
      return false;
    }
    shift_ = input_->dropped;
    base_ += shift_;
    if (input_->data != old_data || shift_ != 0) {
      Rebase(old_data + shift_, old_size - shift_, input_->data);
    }
    p_ = input_->data;
    n_ = input_->size;
    return more && n_ > old_size - shift_;
  }

  // Points the views of the pending records, which all lie in the `size` bytes that were at
  // `old_data`, at the place that those bytes have now.
  void Rebase(const char* old_data, size_t size, char* new_data) {
    auto fix = [&](std::string_view& view) {
      if (view.data() >= old_data && view.data() <= old_data + size) {
        view = std::string_view(new_data + (view.data() - old_data), view.size());
      }
    };
    for (std::string_view* view : {&sheet_.name, &sheet_.source, &sheet_.date, &sheet_.rev,
                                   &sheet_.title, &sheet_.company, &comment_number_,
                                   &comment_value_, &comp_.reference, &comp_.value,
                                   &comp_.footprint, &comp_.timestamp, &comp_.lib, &comp_.part,
                                   &lib_, &part_, &lib_pin_.number, &lib_pin_.name,
                                   &lib_pin_.type, &net_name_, &node_.reference, &node_.pin,
                                   &node_.pin_function, &node_.pin_type}) {
      fix(*view);
    }
    for (std::string_view& view : sheet_.comments) fix(view);
    for (std::string_view& view : aliases_) fix(view);
    for (LibPinRecord& pin : lib_pins_) {
      fix(pin.number);
      fix(pin.name);
      fix(pin.type);
    }
    for (NodeRecord& node : nodes_) {
      fix(node.reference);
      fix(node.pin);
      fix(node.pin_function);
      fix(node.pin_type);
    }
  }

  bool Fail(int64_t line, int64_t column, std::string what) {
    if (failed_read_) return false;  // the read error is the one to report
    error_.line = line;
    error_.column = column;
    error_.what = std::move(what);
    return false;
  }
  bool Fail(const Frame& frame, std::string what) {
    return Fail(frame.line, frame.column, std::move(what));
  }

  Frame& Top() { return frames_[depth_ - 1]; }

  bool Open(size_t i) {
    if (finished_) return Fail(line_, Column(i), "text after the end of the netlist");
    if (depth_ > 0 && !Top().has_head) {
      // A list whose first element is a list has no keyword, so nothing in it is ours.
      if (depth_ == 1) return Fail(Top(), kNotANetlist);
      Top().has_head = true;
      Top().context = Context::kSkip;
    }
    if (depth_ == kMaxNesting) {
      return Fail(line_, Column(i),
                  "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    Frame& frame = frames_[depth_++];
    frame = Frame{};
    frame.offset = base_ + i;
    frame.line = line_;
    frame.column = Column(i);
    return true;
  }

  bool Close(size_t i) {
    if (depth_ == 0) return Fail(line_, Column(i), "unexpected ')'");
    Frame& frame = Top();
    if (depth_ == 1 && !frame.has_head) return Fail(frame, kNotANetlist);
    if (!Finish(frame)) return false;
    if (--depth_ == 0) finished_ = true;
    return true;
  }

  bool Atom(std::string_view atom, int64_t line, int64_t column) {
    if (depth_ == 0) {
      return Fail(line, column, finished_ ? "text after the end of the netlist" : kNotANetlist);
    }
    Frame& frame = Top();
    if (!frame.has_head) return Head(atom);
    // A list's value is its first atom after the keyword, also when sublists come first, as in
    // (field (name "Reference") "U"); later atoms are ignored.
    if (frame.context != Context::kLeaf || frame.has_value) return true;
    frame.has_value = true;
    switch (frame.action) {
      case LeafAction::kStore:
        *frame.slot = atom;
        break;
      case LeafAction::kTimestamp:
        if (comp_.timestamp.empty()) comp_.timestamp = FirstTimestamp(atom);
        break;
      case LeafAction::kAlias:
        aliases_.push_back(atom);
        break;
      case LeafAction::kNetCode:
        if (!ParseWholeNumber(atom, net_code_)) {
          return Fail(line, column, "net code '" + ForMessage(atom) + "' is not a whole number");
        }
        net_has_code_ = true;
        break;
    }
    return true;
  }

  // The first atom of the innermost open list, its keyword.
  bool Head(std::string_view atom) {
    Frame& frame = Top();
    frame.has_head = true;
    if (depth_ == 1) {
      if (atom != "export") return Fail(frame, kNotANetlist);
      frame.context = Context::kExport;
    } else {
      Enter(frame, frames_[depth_ - 2].context, LookupKeyword(atom));
    }
    return true;
  }

  void Enter(Frame& frame, Context parent, Keyword keyword) {
    using K = Keyword;
    auto leaf = [&frame](std::string_view* slot, LeafAction action = LeafAction::kStore) {
      frame.context = Context::kLeaf;
      frame.slot = slot;
      frame.action = action;
    };
    auto into = [&frame](Context context) { frame.context = context; };
    switch (parent) {
      case Context::kExport:
        if (keyword == K::kDesign) into(Context::kDesign);
        if (keyword == K::kComponents) into(Context::kComponents);
        if (keyword == K::kLibparts) into(Context::kLibparts);
        if (keyword == K::kNets) into(Context::kNets);
        break;
      case Context::kDesign:
        if (keyword == K::kSheet) {
          into(Context::kSheet);
          sheet_ = SheetRecord{};
        }
        break;
      case Context::kSheet:
        if (keyword == K::kName) leaf(&sheet_.name);
        if (keyword == K::kTitleBlock) into(Context::kTitleBlock);
        break;
      case Context::kTitleBlock:
        switch (keyword) {
          case K::kTitle: leaf(&sheet_.title); break;
          case K::kCompany: leaf(&sheet_.company); break;
          case K::kRev: leaf(&sheet_.rev); break;
          case K::kDate: leaf(&sheet_.date); break;
          case K::kSource: leaf(&sheet_.source); break;
          case K::kComment:
            into(Context::kComment);
            comment_number_ = comment_value_ = {};
            break;
          default: break;
        }
        break;
      case Context::kComment:
        if (keyword == K::kNumber) leaf(&comment_number_);
        if (keyword == K::kValue) leaf(&comment_value_);
        break;
      case Context::kComponents:
        if (keyword == K::kComp) {
          into(Context::kComp);
          comp_ = ComponentRecord{};
          comp_has_reference_ = false;
        }
        break;
      case Context::kComp:
        switch (keyword) {
          case K::kRef:
            leaf(&comp_.reference);
            comp_has_reference_ = true;
            break;
          case K::kValue: leaf(&comp_.value); break;
          case K::kFootprint: leaf(&comp_.footprint); break;
          case K::kTstamp:
          case K::kTstamps: leaf(nullptr, LeafAction::kTimestamp); break;
          case K::kLibsource: into(Context::kLibsource); break;
          default: break;
        }
        break;
      case Context::kLibsource:
        if (keyword == K::kLib) leaf(&comp_.lib);
        if (keyword == K::kPart) leaf(&comp_.part);
        break;
      case Context::kLibparts:
        if (keyword == K::kLibpart) {
          into(Context::kLibpart);
          lib_ = part_ = {};
          aliases_.clear();
          lib_pins_.clear();
        }
        break;
      case Context::kLibpart:
        if (keyword == K::kLib) leaf(&lib_);
        if (keyword == K::kPart) leaf(&part_);
        if (keyword == K::kAliases) into(Context::kAliases);
        if (keyword == K::kPins) into(Context::kLibPins);
        break;
      case Context::kAliases:
        if (keyword == K::kAlias) leaf(nullptr, LeafAction::kAlias);
        break;
      case Context::kLibPins:
        if (keyword == K::kPin) {
          into(Context::kLibPin);
          lib_pin_ = LibPinRecord{};
        }
        break;
      case Context::kLibPin:
        if (keyword == K::kNum) leaf(&lib_pin_.number);
        if (keyword == K::kName) leaf(&lib_pin_.name);
        if (keyword == K::kType) leaf(&lib_pin_.type);
        break;
      case Context::kNets:
        if (keyword == K::kNet) {
          into(Context::kNet);
          net_has_code_ = false;
          net_name_ = {};
          nodes_.clear();
        }
        break;
      case Context::kNet:
        if (keyword == K::kCode) leaf(nullptr, LeafAction::kNetCode);
        if (keyword == K::kName) leaf(&net_name_);
        if (keyword == K::kNode) {
          into(Context::kNode);
          node_ = NodeRecord{};
          node_has_reference_ = node_has_pin_ = false;
        }
        break;
      case Context::kNode:
        switch (keyword) {
          case K::kRef:
            leaf(&node_.reference);
            node_has_reference_ = true;
            break;
          case K::kPin:
            leaf(&node_.pin);
            node_has_pin_ = true;
            break;
          case K::kPinfunction: leaf(&node_.pin_function); break;
          case K::kPintype: leaf(&node_.pin_type); break;
          default: break;
        }
        break;
      default:
        break;  // lists under skipped lists and leaves are skipped too
    }
  }

  // Records go to the builder when their list closes, so the order of sublists inside a list
  // does not matter.
  bool Finish(const Frame& frame) {
    switch (frame.context) {
      case Context::kSheet:
        builder_.AddSheet(sheet_);
        break;
      case Context::kComment: {
        int64_t number = 0;
        if (ParseWholeNumber(comment_number_, number) && number >= 1 &&
            number <= static_cast<int64_t>(sheet_.comments.size())) {
          sheet_.comments[number - 1] = comment_value_;
        }
        break;
      }
      case Context::kComp:
        if (!comp_has_reference_) return Fail(frame, "a component without (ref ...)");
        builder_.AddComponent(comp_);
        break;
      case Context::kLibPin:
        lib_pins_.push_back(lib_pin_);
        break;
      case Context::kLibpart:
        builder_.BeginLibPart(lib_, part_);
        for (std::string_view alias : aliases_) builder_.AddLibPartAlias(alias);
        for (const LibPinRecord& pin : lib_pins_) builder_.AddLibPin(pin.number, pin.name, pin.type);
        break;
      case Context::kNode:
        if (!node_has_reference_) return Fail(frame, "a node without (ref ...)");
        if (!node_has_pin_) return Fail(frame, "a node without (pin ...)");
        nodes_.push_back(node_);
        break;
      case Context::kNet:
        if (!net_has_code_) return Fail(frame, "a net without (code ...)");
        builder_.BeginNet(net_code_, net_name_);
        builder_.AddNodes(nodes_.data(), nodes_.size());
        break;
      default:
        break;
    }
    return true;
  }

  // Scans the quoted atom whose opening quote is at `i`, leaving `i` after the closing quote.
  bool ScanQuoted(size_t& i, std::string_view& atom) {
    int64_t quote_line = line_;
    int64_t quote_column = Column(i);
    char* p = p_;
    size_t n = n_;
    size_t begin = i + 1;
    size_t j = begin;
    for (;;) {
      j = SkipQuotedPlain(p, j, n);
      const char c = p[j];
      if (c == '"') {
        atom = std::string_view(p + begin, j - begin);
        i = j + 1;
        return true;
      }
      if (c == '\\') break;
      if (c == '\n') {
        ++line_;
        line_start_ = base_ + j + 1;
      } else if (j == n) {  // the NUL after the bytes held
        const bool more = More(i);
        p = p_;
        n = n_;
        i -= shift_;
        begin -= shift_;
        j -= shift_;
        if (more) continue;
        return Fail(quote_line, quote_column, "unterminated quoted text");
      }
      ++j;
    }
    // From the first backslash on, the atom is rewritten over itself.
    size_t out = j;
    for (;;) {
      if (j == n) {
        const bool more = More(i);
        p = p_;
        n = n_;
        i -= shift_;
        begin -= shift_;
        j -= shift_;
        out -= shift_;
        if (!more) return Fail(quote_line, quote_column, "unterminated quoted text");
      }
      char c = p[j];
      if (c == '"') break;
      if (c == '\\' && j + 1 == n) {  // the escaped byte may be still unread
        More(i);
        p = p_;
        n = n_;
        i -= shift_;
        begin -= shift_;
        j -= shift_;
        out -= shift_;
      }
      if (c == '\\' && j + 1 < n) {
        char unescaped = 0;
        switch (p[j + 1]) {
          case '"': unescaped = '"'; break;
          case '\\': unescaped = '\\'; break;
          case 'n': unescaped = '\n'; break;
          case 'r': unescaped = '\r'; break;
          case 't': unescaped = '\t'; break;
          default: break;  // any other backslash stays as written
        }
        if (unescaped != 0) {
          p[out++] = unescaped;
          j += 2;
          continue;
        }
      }
      if (c == '\n') {
        ++line_;
        line_start_ = base_ + j + 1;
      }
      p[out++] = c;
      ++j;
    }
    atom = std::string_view(p + begin, out - begin);
    i = j + 1;
    return true;
  }

  char* p_;
  size_t n_;
  SexprInput* input_ = nullptr;
  bool starts_in_list_ = false;
  std::optional<SexprList> ends_in_;
  bool failed_read_ = false;
  DesignSink& builder_;
  ReadError error_;

  int64_t line_ = 1;
  size_t line_start_ = 0;  // as an offset in the whole text
  size_t base_ = 0;        // the offset in the whole text of p_[0]
  size_t shift_ = 0;       // how far the last More moved the bytes held down
  std::vector<Frame> frames_;
  int depth_ = 0;
  bool finished_ = false;

  SheetRecord sheet_;
  std::string_view comment_number_, comment_value_;
  ComponentRecord comp_;
  // Whether the component and the node have these lists at all: an empty text is a text, and
  // only a list that is missing makes the record unusable.
  bool comp_has_reference_ = false;
  std::string_view lib_, part_;
  std::vector<std::string_view> aliases_;
  LibPinRecord lib_pin_;
  std::vector<LibPinRecord> lib_pins_;
  int64_t net_code_ = 0;
  bool net_has_code_ = false;
  std::string_view net_name_;
  NodeRecord node_;
  bool node_has_reference_ = false;
  bool node_has_pin_ = false;
  std::vector<NodeRecord> nodes_;
};

}  // namespace

ReadError ReadSexprNetlist(char* text, size_t size, const std::string& file,
                           DesignSink& builder) {
  return Parser(text, size, file, builder).Run();
}

ReadError ReadSexprNetlist(SexprInput& input, const std::string& file, DesignSink& builder) {
  return Parser(input, file, builder).Run();
}

bool ReadSexprStretch(SexprInput& input, const SexprStretch& stretch, DesignSink& sink) {
  return Parser(input, stretch, sink).Run().ok();
}

}  // namespace quorbel
