#include "FastXmlReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

#include "NaturalOrder.h"
#include "XmlScan.h"

// The reader scans bytes against one 256-entry table of classes, the long runs 16 at a time
// (XmlScan.h), and never looks back: a token that a block ends inside is kept and scanned again,
// whole, once the next block is in. The buffer ends in a NUL that no document may hold, so a scan
// runs into it and stops without checking the end at every byte; where it stops on a NUL, the
// token either goes on in the next block or is malformed. Anything it is not sure of, it
// declines: there expat takes over.

namespace quorbel {
namespace {

using xml_scan::Is;
using xml_scan::kBlank;
using xml_scan::kNameChar;
using xml_scan::kNameStart;
using xml_scan::kTextPlain;
using xml_scan::kValuePlain;

// The length of the UTF-8 sequence at `at` when it encodes a character that XML allows, else 0:
// no overlong forms, no surrogates, nothing beyond U+10FFFF, and neither U+FFFE nor U+FFFF.
// It reads no further than the first byte that fails, so it stops at the buffer's final NUL.
size_t Utf8Length(const char* at) {
  const auto* p = reinterpret_cast<const unsigned char*>(at);
  const unsigned lead = p[0];
  auto follows = [](unsigned byte) { return (byte & 0xC0) == 0x80; };
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return follows(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    const unsigned second = p[1];
    if (!follows(second) || (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0)) {
      return 0;
    }
    if (!follows(p[2]) || (lead == 0xEF && second == 0xBF && p[2] >= 0xBE)) return 0;
    return 3;
  }
  if (lead < 0xF5) {
    const unsigned second = p[1];
    if (!follows(second) || (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
      return 0;
    }
    return follows(p[2]) && follows(p[3]) ? 4 : 0;
  }
  return 0;
}

bool IsXmlChar(uint32_t code) {
  if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
  return code <= 0xD7FF || (code >= 0xE000 && code <= 0xFFFD) ||
         (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

enum class Undone : uint8_t { kTaken, kCut, kRefused };

// Undoes the reference at `at` ('&'), appending what it stands for to `out` and moving `at`
// past its ';'. Refused where it is not one of XML's five entities or a character reference to
// a character XML allows; cut where it runs into `end` before that can be told.
Undone Reference(const char*& at, const char* end, std::string& out) {
  const char* p = at + 1;
  if (p == end) return Undone::kCut;
  if (*p == '#') {
    ++p;
    const bool hex = p < end && *p == 'x';
    if (hex) ++p;
    const char* digits = p;
    uint32_t code = 0;
    for (; p < end; ++p) {
      unsigned digit;
      if (*p >= '0' && *p <= '9') {
        digit = static_cast<unsigned>(*p - '0');
      } else if (hex && ((*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F'))) {
        digit = static_cast<unsigned>((*p | 0x20) - 'a' + 10);
      } else {
        break;
      }
      code = code * (hex ? 16 : 10) + digit;
      if (code > 0x10FFFF) return Undone::kRefused;
    }
    if (p == end) return Undone::kCut;
    if (p == digits || *p != ';' || !IsXmlChar(code)) return Undone::kRefused;
    AppendUtf8(code, out);
    at = p + 1;
    return Undone::kTaken;
  }
  struct Entity {
    std::string_view name;  // with its ';'
    char stands_for;
  };
  static constexpr Entity kEntities[] = {
      {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
  const std::string_view rest(p, static_cast<size_t>(end - p));
  for (const Entity& entity : kEntities) {
    if (rest.starts_with(entity.name)) {
      out += entity.stands_for;
      at = p + entity.name.size();
      return Undone::kTaken;
    }
    if (entity.name.starts_with(rest)) return Undone::kCut;
  }
  return Undone::kRefused;
}

// The longest UTF-8 sequence: one that fails this close to the end of the bytes at hand may
// only have been cut off.
constexpr ptrdiff_t kLongestSequence = 4;

// Held tokens from this size on wait for the held bytes to double before they are scanned again.
constexpr size_t kGatherFrom = 4096;

// The buffer's final NUL and the bytes the scans may read past it.
constexpr size_t kAfterData = 1 + xml_scan::kReadPast;

// Whether two attribute names are the same, told without a call where they differ in size or
// in the first byte, as a netlist's do.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

constexpr std::string_view ListName(XmlList list) {
  switch (list) {
    case XmlList::kComponents: return "components";
    case XmlList::kLibparts: return "libparts";
    case XmlList::kNets: break;
  }
  return "nets";
}

}  // namespace

FastXmlReader::FastXmlReader(DesignSink& sink) : content_(sink) {}

FastXmlReader::FastXmlReader(DesignSink& sink, XmlList list)
    : content_(sink), at_start_(false), list_(list) {
  for (std::string_view name : {std::string_view("export"), ListName(list)}) {
    content_.Start(name, {});
    names_.append(name);
    name_ends_.push_back(names_.size());
  }
}

FastXmlReader::~FastXmlReader() = default;

char* FastXmlReader::Buffer(size_t count) {
  if (capacity_ - held_ < count + kAfterData) {
    const size_t capacity = std::max(held_ + count + kAfterData, capacity_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (held_ > 0) std::memcpy(grown.get(), buffer_.get(), held_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  return buffer_.get() + held_;
}

bool FastXmlReader::Parse(std::string_view block, bool last) {
  if (declined_) return false;
  char* into;
  try {
    into = Buffer(block.size());
  } catch (const std::bad_alloc&) {
    return Decline();
  }
  if (!block.empty()) std::memcpy(into, block.data(), block.size());
  return ParseBuffer(block.size(), last);
}

bool FastXmlReader::ParseBuffer(size_t count, bool last) {
  if (declined_) return false;
  if (list_end_ >= 0) return true;  // past the list's end, the rest is another reader's
  const size_t total = held_ + count;
  if (!last && total < retry_at_) {
    held_ = total;
    return true;
  }
  const char* stop = nullptr;
  try {
    char* const begin = buffer_ ? buffer_.get() : Buffer(0);
    std::memset(begin + total, 0, kAfterData);
    const char* const end = begin + total;
    const char* at = begin;
    if (at_start_) {
      const Step step = Prolog(at, end, last);
      if (step == Step::kDecline) return Decline();
      if (step == Step::kDone) {
        at_start_ = false;
        stop = Scan(at, end, last);
      } else {
        stop = begin;
      }
    } else {
      stop = Scan(at, end, last);
    }
    if (stop == nullptr) return Decline();
    if (last && !Finish()) return Decline();
  } catch (const std::bad_alloc&) {
    return Decline();
  } catch (const std::length_error&) {  // a design too large for 32-bit ids
    return Decline();
  }
  if (list_end_ >= 0) return true;
  char* const begin = buffer_.get();
  const size_t used = static_cast<size_t>(stop - begin);
  held_ = total - used;
  if (held_ > 0 && used > 0) std::memmove(begin, stop, held_);
  dropped_ += static_cast<int64_t>(used);
  // A long token that a block ends inside is scanned again only once the bytes held have
  // doubled, so that it costs linear time, not quadratic, however small the blocks. A short one
  // (the blanks before a cut, most often) is scanned with the next bytes, whatever their count,
  // so that a reader given the document in stretches has read all it can at the end of each.
  retry_at_ = held_ >= kGatherFrom ? 2 * held_ : 0;
  if (last) {
    held_ = 0;
    if (list_) list_end_ = dropped_;  // the end of the run closes the list
  }
  return true;
}

bool FastXmlReader::Decline() {
  declined_ = true;
  return false;
}

// At the end of the document: the root was read and closed; in a run of entries, only the list
// and the root are open.
bool FastXmlReader::Finish() {
  if (list_) return list_end_ >= 0 || name_ends_.size() == 2;
  return content_.seen_root() && name_ends_.empty();
}

// The byte order mark and the XML declaration, which only the document's first bytes may hold.
// Only version 1.0 in UTF-8 is taken. Decided as soon as the bytes at hand tell, so that a
// reader given the document in stretches has read all it can at the end of each.
FastXmlReader::Step FastXmlReader::Prolog(const char*& at, const char* end, bool last) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string_view text(at, static_cast<size_t>(end - at));
  if (!last && text.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(text)) {
    return Step::kMore;
  }
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!last && (text.empty() || text == "<")) return Step::kMore;
  if (!text.starts_with("<?")) {
    at = text.data();
    return Step::kDone;
  }
  const size_t close = text.find("?>");
  if (close == std::string_view::npos) return last ? Step::kDecline : Step::kMore;
  std::string_view declaration = text.substr(2, close - 2);
  auto blanks = [&declaration] {
    size_t count = 0;
    while (count < declaration.size() && Is(declaration[count], kBlank)) ++count;
    declaration.remove_prefix(count);
    return count > 0;
  };
  // One pseudo-attribute: its name, an equals sign between optional blanks, and a quoted value.
  auto pseudo = [&](std::string_view name, std::string_view& value) {
    if (!declaration.starts_with(name)) return false;
    declaration.remove_prefix(name.size());
    blanks();
    if (!declaration.starts_with('=')) return false;
    declaration.remove_prefix(1);
    blanks();
    if (declaration.empty() || (declaration[0] != '"' && declaration[0] != '\'')) return false;
    const size_t closing = declaration.find(declaration[0], 1);
    if (closing == std::string_view::npos) return false;
    value = declaration.substr(1, closing - 1);
    declaration.remove_prefix(closing + 1);
    return true;
  };
  std::string_view value;
  if (!declaration.starts_with("xml") || (declaration.remove_prefix(3), !blanks()) ||
      !pseudo("version", value) || value != "1.0") {
    return Step::kDecline;  // a processing instruction, or a declaration of another kind
  }
  bool blank = blanks();
  if (blank && declaration.starts_with("encoding")) {
    if (!pseudo("encoding", value) || !EqualsIgnoringCase(value, "utf-8")) return Step::kDecline;
    blank = blanks();
  }
  if (blank && declaration.starts_with("standalone")) {
    if (!pseudo("standalone", value) || (value != "yes" && value != "no")) return Step::kDecline;
    blanks();
  }
  if (!declaration.empty()) return Step::kDecline;
  at = text.data() + close + 2;
  return Step::kDone;
}

// Reads the tokens in [at, end): gives where the first one that goes on past `end` begins, or
// null where the reader declines.
const char* FastXmlReader::Scan(const char* at, const char* end, bool last) {
  while (at < end) {
    if (*at != '<') {
      // Mostly the blanks between two tags, or a short text with nothing to undo.
      const char* const stop = xml_scan::SkipPlainText(at);
      if (*stop == '<' && !name_ends_.empty()) {
        content_.Text(std::string_view(at, static_cast<size_t>(stop - at)));
        at = stop;
        continue;
      }
      const auto* open =
          static_cast<const char*>(std::memchr(stop, '<', static_cast<size_t>(end - stop)));
      if (open == nullptr) {
        if (!last) return at;
        open = end;
      }
      if (!TakeText(at, open)) return nullptr;
      at = open;
      continue;
    }
    Step step;
    if (at[1] == '/') {
      step = EndTag(at, end);
    } else if (at[1] == '!' || at[1] == '?') {
      return nullptr;  // a comment, CDATA section, declaration or processing instruction
    } else {
      step = StartTag(at, end);
    }
    if (step == Step::kDecline) return nullptr;
    if (step == Step::kMore) return last ? nullptr : at;
    if (list_end_ >= 0) return end;
  }
  return at;
}

// Character data in [at, end), all of it: the next '<' or the document's end follows.
bool FastXmlReader::TakeText(const char* at, const char* end) {
  if (name_ends_.empty()) {
    // Outside the root only blanks may stand.
    for (; at < end; ++at) {
      if (!Is(*at, kBlank)) return false;
    }
    return true;
  }
  const char* p = at;
  while (p < end && Is(*p, kTextPlain)) ++p;
  if (p == end) {
    content_.Text(std::string_view(at, static_cast<size_t>(end - at)));
    return true;
  }
  // Character data that holds what is not plain: kept whole only where it needs undoing.
  bool undo = false;
  for (const char* q = p; q < end;) {
    if (Is(*q, kTextPlain)) {
      ++q;
    } else if (static_cast<unsigned char>(*q) >= 0x80) {
      const size_t length = Utf8Length(q);
      if (length == 0 || length > static_cast<size_t>(end - q)) return false;
      q += length;
    } else if (*q == ']') {
      if (end - q >= 3 && q[1] == ']' && q[2] == '>') return false;  // ends a CDATA section
      ++q;
    } else if (*q == '&' || *q == '\r') {
      undo = true;
      break;
    } else {
      return false;  // a control character
    }
  }
  if (!undo) {
    content_.Text(std::string_view(at, static_cast<size_t>(end - at)));
    return true;
  }
  text_.assign(at, p);
  while (p < end) {
    const char c = *p;
    if (Is(c, kTextPlain)) {
      text_ += c;
      ++p;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t length = Utf8Length(p);
      if (length == 0 || length > static_cast<size_t>(end - p)) return false;
      text_.append(p, length);
      p += length;
    } else if (c == ']') {
      if (end - p >= 3 && p[1] == ']' && p[2] == '>') return false;
      text_ += c;
      ++p;
    } else if (c == '\r') {
      text_ += '\n';  // CR LF and a lone CR are each one line end
      p += p + 1 < end && p[1] == '\n' ? 2 : 1;
    } else if (c == '&') {
      if (Reference(p, end, text_) != Undone::kTaken) return false;  // the text is whole
    } else {
      return false;
    }
  }
  content_.Text(text_);
  return true;
}

FastXmlReader::Step FastXmlReader::StartTag(const char*& at, const char* end) {
  if (content_.seen_root() && name_ends_.empty()) return Step::kDecline;  // a second root
  const char* p = at + 1;
  if (!Is(*p, kNameStart)) return p == end ? Step::kMore : Step::kDecline;
  const char* const name_begin = p++;
  while (Is(*p, kNameChar)) ++p;
  const std::string_view name(name_begin, static_cast<size_t>(p - name_begin));
  size_t count = 0;
  uint32_t decoded = 0;  // bit k: the value of attribute k is in decoded_
  static_assert(kMostAttributes <= 32);
  decoded_.clear();
  bool empty = false;
  for (;;) {
    const char* const before_blanks = p;
    while (Is(*p, kBlank)) ++p;
    if (p == end) return Step::kMore;
    if (*p == '>') {
      ++p;
      break;
    }
    if (*p == '/') {
      if (p + 1 == end) return Step::kMore;
      if (p[1] != '>') return Step::kDecline;
      p += 2;
      empty = true;
      break;
    }
    // An attribute, after at least one blank.
    if (p == before_blanks || !Is(*p, kNameStart)) return Step::kDecline;
    const char* const attribute_begin = p++;
    while (Is(*p, kNameChar)) ++p;
    const std::string_view attribute(attribute_begin, static_cast<size_t>(p - attribute_begin));
    while (Is(*p, kBlank)) ++p;
    if (p == end) return Step::kMore;
    if (*p != '=') return Step::kDecline;
    ++p;
    while (Is(*p, kBlank)) ++p;
    if (p == end) return Step::kMore;
    const char quote = *p;
    if (quote != '"' && quote != '\'') return Step::kDecline;
    const char* const value = ++p;
    // The value as it stands in the buffer, as long as nothing in it needs undoing.
    bool undo = false;
    for (;;) {
      p = xml_scan::SkipPlainValue(p);
      const char c = *p;
      if (c == quote) break;
      if (c == '"' || c == '\'') {
        ++p;
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        const size_t length = Utf8Length(p);
        if (length == 0) return end - p < kLongestSequence ? Step::kMore : Step::kDecline;
        p += length;
      } else if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
        undo = true;
        break;
      } else {
        return p == end ? Step::kMore : Step::kDecline;  // '<' or a control character
      }
    }
    size_t from = 0;
    if (undo) {
      from = decoded_.size();
      decoded_.append(value, p);
      for (;;) {
        const char c = *p;
        if (c == quote) break;
        if (Is(c, kValuePlain) || c == '"' || c == '\'') {
          decoded_ += c;
          ++p;
        } else if (c == '\t' || c == '\n' || c == '\r') {
          decoded_ += ' ';  // each line end and tab is one space, CR LF too
          p += c == '\r' && p[1] == '\n' ? 2 : 1;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
          const size_t length = Utf8Length(p);
          if (length == 0) return end - p < kLongestSequence ? Step::kMore : Step::kDecline;
          decoded_.append(p, length);
          p += length;
        } else if (c == '&') {
          const Undone undone = Reference(p, end, decoded_);
          if (undone != Undone::kTaken) {
            return undone == Undone::kCut ? Step::kMore : Step::kDecline;
          }
        } else {
          return p == end ? Step::kMore : Step::kDecline;
        }
      }
    }
    for (size_t k = 0; k < count; ++k) {
      if (SameName(attributes_[k].name, attribute)) return Step::kDecline;  // as expat refuses
    }
    if (count == kMostAttributes) return Step::kDecline;
    if (undo) {
      // Placed once the tag is read: decoded_ may move as it grows.
      decoded |= uint32_t{1} << count;
      decoded_at_[count] = {from, decoded_.size() - from};
      attributes_[count] = {attribute, {}};
    } else {
      attributes_[count] = {attribute, std::string_view(value, static_cast<size_t>(p - value))};
    }
    ++count;
    ++p;  // the closing quote
  }
  for (; decoded != 0; decoded &= decoded - 1) {
    const auto k = static_cast<size_t>(__builtin_ctz(decoded));
    attributes_[k].value = std::string_view(decoded_).substr(decoded_at_[k].first,
                                                             decoded_at_[k].second);
  }
  if (!content_.Start(name, std::span<const XmlAttribute>(attributes_.data(), count))) {
    return Step::kDecline;
  }
  at = p;
  if (empty) {
    content_.End();
  } else {
    names_.append(name);
    name_ends_.push_back(names_.size());
  }
  return Step::kDone;
}

FastXmlReader::Step FastXmlReader::EndTag(const char*& at, const char* end) {
  const char* p = at + 2;
  if (!Is(*p, kNameStart)) return p == end ? Step::kMore : Step::kDecline;
  const char* const name_begin = p++;
  while (Is(*p, kNameChar)) ++p;
  const std::string_view name(name_begin, static_cast<size_t>(p - name_begin));
  while (Is(*p, kBlank)) ++p;
  if (p == end) return Step::kMore;
  if (*p != '>' || name_ends_.empty()) return Step::kDecline;
  const size_t open_from = name_ends_.size() > 1 ? name_ends_[name_ends_.size() - 2] : 0;
  if (std::string_view(names_).substr(open_from) != name) return Step::kDecline;
  if (list_ && name_ends_.size() == 2) {
    // The end tag of the list: what follows is the rest of the document's to read.
    list_end_ = dropped_ + (at - buffer_.get());
    return Step::kDone;
  }
  content_.End();
  names_.resize(open_from);
  name_ends_.pop_back();
  at = p + 1;
  return Step::kDone;
}

}  // namespace quorbel
