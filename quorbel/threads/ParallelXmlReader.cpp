#include "ParallelXmlReader.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "DesignRecording.h"
#include "FastXmlReader.h"
#include "NaturalOrder.h"
#include "PieceWork.h"
#include "XmlReader.h"

// Even the fast path reads one document on one thread at only some 500 MB/s, expat at under
// 100, which makes the parse much of a program's run on a large XML netlist. Such a netlist is
// nearly all entries of three lists, each entry an element of its own: the file is cut at the
// start tags of entries into pieces, each piece is read on a worker thread into a recording of
// the builder calls it makes, and the caller's thread reads what lies between the pieces (the
// root, the design block, the lists' own tags, and any entry longer than the pieces around it)
// with a reader of its own, handing the recordings to the builder as it reaches each cut. The
// document is well formed exactly when that rest is and each piece is a run of whole entries,
// which the readers check; anything that might make a cut fall elsewhere (markup that can hold
// a '<' of its own) sends the caller back to an ordinary reading. The fast path reads the pieces
// and the rest; a piece it declines, expat reads again, and where it declines the rest, the
// reading gives up.

namespace quorbel {
namespace {

constexpr size_t kReadBlock = 64 * 1024;

// The list whose entry a start tag at `tag` opens ("<comp", "<libpart" or "<net" and a
// delimiter), if it is one; `tag` holds at least the 9 bytes the longest needs, or the rest.
std::optional<XmlList> EntryAt(std::string_view tag) {
  struct Entry {
    std::string_view name;
    XmlList list;
  };
  static constexpr Entry kEntries[] = {{"<comp", XmlList::kComponents},
                                       {"<libpart", XmlList::kLibparts},
                                       {"<net", XmlList::kNets}};
  for (const Entry& entry : kEntries) {
    if (!tag.starts_with(entry.name) || tag.size() == entry.name.size()) continue;
    const char after = tag[entry.name.size()];
    if (after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '>' ||
        after == '/') {
      return entry.list;
    }
  }
  return {};
}

struct Cut {
  int64_t offset = 0;  // the file's size where there is none
  XmlList list = XmlList::kNets;
};

// The first start tag of an entry that begins in [from, to); cut.offset is the file's size
// where none does. False when reading fails. Every piece asks this of its own stretch, and only
// a piece that holds a cut looks on for the cut after it, so the file is searched about once,
// however far apart its entries lie. `block` is scratch space.
bool FindCut(int fd, int64_t from, int64_t to, int64_t size, Cut& cut, std::string& block) {
  constexpr size_t kTagRoom = 9;  // "<libpart" and its delimiter
  block.resize(kReadBlock + kTagRoom);
  for (int64_t at = from; at < to; at += kReadBlock) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(size - at, block.size()));
    if (!ReadFileAt(fd, at, block.data(), count)) return false;
    const std::string_view bytes(block.data(), count);
    const size_t scan_to = static_cast<size_t>(std::min<int64_t>(
        {static_cast<int64_t>(count), static_cast<int64_t>(kReadBlock), to - at}));
    for (size_t k = bytes.find('<'); k < scan_to; k = bytes.find('<', k + 1)) {
      if (std::optional<XmlList> list = EntryAt(bytes.substr(k, kTagRoom))) {
        cut.offset = at + static_cast<int64_t>(k);
        cut.list = *list;
        return true;
      }
    }
  }
  cut.offset = size;
  return true;
}

// What the reading of one stretch of the file found: [begin, end) is a run of entries.
struct Piece {
  int64_t begin = 0;  // a cut
  int64_t end = 0;    // the next cut, or the list's end tag where the run holds it
  XmlList list = XmlList::kNets;
  std::unique_ptr<DesignRecording> calls;
};

class SplitReading {
 public:
  SplitReading(int fd, size_t size, const std::string& file, const SplitOptions& options)
      : fd_(fd), size_(static_cast<int64_t>(size)), file_(file), work_(size, options),
        pieces_(work_.pieces()), buffers_(work_.threads() + 1) {}

  bool Run(DesignBuilder& builder) {
    return work_.Run([this](size_t k, unsigned thread) { return ReadPiece(k, buffers_[thread]); },
                     [this, &builder] {
                       // Sized only now that the workers run: the faulting in that sizing starts
                       // holds the address space's lock in each step, which a thread's stack
                       // needs to be mapped.
                       builder.ExpectFileSize(static_cast<size_t>(size_));
                       return ReadRest(builder);
                     });
  }

 private:
  // Scratch space of a thread that reads pieces, its capacity kept from piece to piece.
  struct Buffers {
    std::string bytes;    // a block of the piece at hand
    std::string scratch;  // for finding cuts
  };

  bool ReadPiece(size_t k, Buffers& buffers) {
    Piece& piece = pieces_[k];
    const int64_t from = static_cast<int64_t>(k * work_.piece_bytes());
    const int64_t to = std::min(size_, from + static_cast<int64_t>(work_.piece_bytes()));
    Cut first, next;
    if (!FindCut(fd_, from, to, size_, first, buffers.scratch)) return false;
    if (first.offset >= to) {
      // No entry starts here; the piece before reads on to the cut after.
      piece.begin = piece.end = size_;
      return true;
    }
    if (!FindCut(fd_, to, size_, size_, next, buffers.scratch)) return false;

    // The run goes to the reader a block at a time: an entry may be far longer than a piece.
    // The fast path reads it where it can; where it declines, expat reads the run afresh and
    // decides, as it would have alone.
    piece.calls = work_.TakeRecording();
    int64_t list_end = -1;
    if (!ReadRunFast(first, next.offset, *piece.calls, list_end)) {
      piece.calls->Clear();
      if (!ReadRun(first, next.offset, *piece.calls, buffers, list_end)) return false;
    }
    piece.begin = first.offset;
    piece.end = list_end >= 0 ? first.offset + list_end : next.offset;
    piece.list = first.list;
    return true;
  }

  // Reads the run of entries from `first` to `to` with the fast path into `calls`; false where it
  // declines the run or the file cannot be read.
  bool ReadRunFast(const Cut& first, int64_t to, DesignRecording& calls, int64_t& list_end) {
    FastXmlReader reader(calls, first.list);
    for (int64_t at = first.offset; at < to && reader.list_end() < 0;) {
      const size_t count = static_cast<size_t>(std::min<int64_t>(to - at, kReadBlock));
      if (!ReadFileAt(fd_, at, reader.Buffer(count), count)) return false;
      at += static_cast<int64_t>(count);
      if (!reader.ParseBuffer(count, false)) return false;
    }
    if (!reader.ParseBuffer(0, true)) return false;
    list_end = reader.list_end();
    return true;
  }

  // The same with expat, which takes every document the fast path may decline.
  bool ReadRun(const Cut& first, int64_t to, DesignRecording& calls, Buffers& buffers,
               int64_t& list_end) {
    XmlReader reader(file_, calls, first.list);
    std::string& block = buffers.bytes;
    for (int64_t at = first.offset; at < to && reader.list_end() < 0;) {
      block.resize(static_cast<size_t>(std::min<int64_t>(to - at, kReadBlock)));
      if (!ReadFileAt(fd_, at, block.data(), block.size())) return false;
      at += static_cast<int64_t>(block.size());
      if (!reader.Parse(block, false)) return false;
    }
    if (!reader.Parse({}, true) || reader.saw_other_markup()) return false;
    list_end = reader.list_end();
    return true;
  }

  // Reads everything outside the pieces on this thread, handing each piece's calls to the
  // builder at its place. The fast path reads it: where it declines, the reading gives up.
  bool ReadRest(DesignBuilder& builder) {
    FastXmlReader reader(builder);
    int64_t at = 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
      Piece& piece = pieces_[k];
      if (!work_.Await(k)) return false;
      if (piece.begin < piece.end) {
        if (piece.begin < at || !ReadRange(reader, at, piece.begin, false)) return false;
        if (reader.open_list() != piece.list) return false;
        piece.calls->ReplayInto(builder);
        at = piece.end;
      }
      work_.GiveBack(std::move(piece.calls));
      work_.Handed(k);
    }
    return ReadRange(reader, at, size_, true);
  }

  // Gives the reader [from, to) of the file, and then the document's end if `last`.
  bool ReadRange(FastXmlReader& reader, int64_t from, int64_t to, bool last) {
    while (from < to) {
      const size_t count = static_cast<size_t>(std::min<int64_t>(to - from, kReadBlock));
      if (!ReadFileAt(fd_, from, reader.Buffer(count), count)) return false;
      from += static_cast<int64_t>(count);
      if (!reader.ParseBuffer(count, false)) return false;
    }
    return !last || reader.ParseBuffer(0, true);
  }

  const int fd_;
  const int64_t size_;
  const std::string& file_;
  PieceWork work_;
  std::vector<Piece> pieces_;
  std::vector<Buffers> buffers_;  // by thread
};

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool CanReadXmlInParallel(std::string_view head) {
  if (head.size() < 2 || head[0] != '<' || head[1] == '\0') return false;  // UTF-16 has NULs
  if (!head.starts_with("<?xml")) return true;  // no declaration: UTF-8
  const size_t end = head.find("?>");
  if (end == std::string_view::npos) return false;
  const std::string_view declaration = head.substr(0, end);
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return true;
  at += 8;
  while (at < declaration.size() && IsXmlBlank(declaration[at])) ++at;
  if (at == declaration.size() || declaration[at] != '=') return false;
  ++at;
  while (at < declaration.size() && IsXmlBlank(declaration[at])) ++at;
  if (at == declaration.size()) return false;
  const char quote = declaration[at];
  const size_t close = declaration.find(quote, at + 1);
  if ((quote != '"' && quote != '\'') || close == std::string_view::npos) return false;
  return EqualsIgnoringCase(declaration.substr(at + 1, close - at - 1), "utf-8");
}

bool ReadXmlInParallel(int fd, size_t size, const std::string& file, DesignBuilder& builder,
                       const SplitOptions& options) {
  try {
    DesignBuilder read;
    SplitReading reading(fd, size, file, options);
    if (!reading.Run(read)) return false;
    builder = std::move(read);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quorbel
