#include "ParallelSexprReader.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesignRecording.h"
#include "PieceWork.h"
#include "SexprFileText.h"
#include "SexprReader.h"

// One thread parses an S-expression netlist at about 700 MB/s, which on many cores makes the
// parse the limit of a large load. Such a netlist is nearly all entries of three lists, and every
// KiCad writes each entry on a line of its own: the file is cut where a line, after its
// indentation, opens a (comp, (libpart or (net list. Each piece, from one cut to the next, is
// read on a worker thread into a recording of the builder calls it makes, by a reader that
// starts inside the list the cut names, and the caller's thread reads the text before the first
// cut and hands the recordings to the builder in file order. A line proves nothing (a quoted
// atom may hold a line break and what looks like an entry after it), so a cut is only taken as
// one when the reading of the text before it ends there between two entries of the list it
// names: each piece checks this at its own end, and the caller's reading of the text before the
// first cut at the first cut. Since every piece then starts where the whole reading stands
// between two entries of its list, its calls are the whole reading's for those bytes. Anything
// else sends the caller back to an ordinary reading from the start.

namespace quorbel {
namespace {

constexpr size_t kReadBlock = 64 * 1024;
// The most bytes a cut's line break, indentation and keyword may take. Whether a line break
// starts a cut depends on these bytes alone, never on where a block of the search ends, so that
// the piece that ends at a cut and the piece that starts there find the same cut.
constexpr size_t kCutRoom = 64;

struct Cut {
  int64_t offset = 0;  // of the parenthesis; the file's size where there is none
  SexprList list = SexprList::kNets;
};

// The list whose entry the line after the line break at `line[0]` opens, if it opens one:
// blanks, then "(comp", "(libpart" or "(net" and a byte that ends the keyword. `*open` is
// where its parenthesis stands.
std::optional<SexprList> EntryAfter(std::string_view line, size_t* open) {
  struct Entry {
    std::string_view name;
    SexprList list;
  };
  static constexpr Entry kEntries[] = {{"(comp", SexprList::kComponents},
                                       {"(libpart", SexprList::kLibparts},
                                       {"(net", SexprList::kNets}};
  line = line.substr(0, kCutRoom);
  const size_t at = line.find_first_not_of(" \t", 1);
  if (at == std::string_view::npos || line[at] != '(') return {};
  const std::string_view tag = line.substr(at);
  for (const Entry& entry : kEntries) {
    if (!tag.starts_with(entry.name) || tag.size() == entry.name.size()) continue;
    const char after = tag[entry.name.size()];
    if (after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '(' ||
        after == ')') {
      *open = at;
      return entry.list;
    }
  }
  return {};
}

// The first cut whose line break lies in [from, to); cut.offset is the file's size where there
// is none. False when reading fails. Every piece asks this of its own stretch, and only a piece
// that holds a cut looks on for the cut after it, so the file is searched about once, however
// far apart its entries lie. `block` is scratch space.
bool FindCut(int fd, int64_t from, int64_t to, int64_t size, Cut& cut, std::string& block) {
  block.resize(kReadBlock + kCutRoom);
  for (int64_t at = from; at < to; at += kReadBlock) {
    const size_t scan_to = static_cast<size_t>(std::min<int64_t>(to - at, kReadBlock));
    const size_t count = static_cast<size_t>(std::min<int64_t>(size - at, scan_to + kCutRoom));
    if (!ReadFileAt(fd, at, block.data(), count)) return false;
    const std::string_view bytes(block.data(), count);
    for (size_t k = bytes.find('\n'); k < scan_to; k = bytes.find('\n', k + 1)) {
      size_t open = 0;
      if (std::optional<SexprList> list = EntryAfter(bytes.substr(k), &open)) {
        cut.offset = at + static_cast<int64_t>(k + open);
        cut.list = *list;
        return true;
      }
    }
  }
  cut.offset = size;
  return true;
}

// What the reading of one stretch of the file found: [begin, end) is a run of entries, with
// whatever lies between the lists up to the next cut, or up to the file's end.
struct Piece {
  int64_t begin = 0;  // a cut, or the file's size where no cut's line break lies in the stretch
  int64_t end = 0;    // the next cut, or the file's size
  std::unique_ptr<DesignRecording> calls;
};

class SplitReading {
 public:
  SplitReading(int fd, size_t size, const SplitOptions& options)
      : fd_(fd), size_(static_cast<int64_t>(size)), work_(size, options),
        pieces_(work_.pieces()), buffers_(work_.threads() + 1) {}

  bool Run(DesignBuilder& builder) {
    return work_.Run([this](size_t k, unsigned thread) { return ReadPiece(k, BuffersOf(thread)); },
                     [this, &builder] {
                       // Sized only now that the workers run: the faulting in that sizing starts
                       // holds the address space's lock in each step, which a thread's stack
                       // needs to be mapped.
                       builder.ExpectFileSize(static_cast<size_t>(size_));
                       return ReadInOrder(builder);
                     });
  }

 private:
  // Scratch space of a thread that reads pieces, kept from piece to piece with its memory mapped.
  struct Buffers {
    explicit Buffers(int fd) : text(fd, 0, 0, kReadBlock) {}
    std::string scratch;  // for finding cuts
    SexprFileText text;   // the piece at hand
  };

  // Each thread makes its own on first use and alone reaches it.
  Buffers& BuffersOf(unsigned thread) {
    std::unique_ptr<Buffers>& buffers = buffers_[thread];
    if (buffers == nullptr) buffers = std::make_unique<Buffers>(fd_);
    return *buffers;
  }

  bool ReadPiece(size_t k, Buffers& buffers) {
    Piece& piece = pieces_[k];
    const int64_t from = static_cast<int64_t>(k * work_.piece_bytes());
    const int64_t to = std::min(size_, from + static_cast<int64_t>(work_.piece_bytes()));
    Cut first, next;
    if (!FindCut(fd_, from, to, size_, first, buffers.scratch)) return false;
    if (first.offset == size_) {
      // No cut's line break lies here; the piece before reads on to the cut after.
      piece.begin = piece.end = size_;
      return true;
    }
    if (!FindCut(fd_, to, size_, size_, next, buffers.scratch)) return false;
    piece.calls = work_.TakeRecording();
    if (!ReadStretch(buffers.text, first.offset, next, first.list, *piece.calls)) return false;
    piece.begin = first.offset;
    piece.end = next.offset;
    return true;
  }

  // Reads [begin, end.offset) of the file into `sink`: from the file's start where `starts_in`
  // is empty, else from between two entries of that list; up to the cut `end`, or to the file's
  // end where there is none.
  bool ReadStretch(SexprFileText& text, int64_t begin, const Cut& end,
                   std::optional<SexprList> starts_in, DesignSink& sink) {
    text.Restart(begin, end.offset);
    if (!text.Reserve(kReadBlock)) return false;
    SexprStretch stretch;
    stretch.starts_in = starts_in;
    if (end.offset < size_) stretch.ends_in = end.list;
    return ReadSexprStretch(text, stretch, sink);
  }

  // Reads the text before the first cut on this thread, then hands each piece's calls to the
  // builder in file order.
  bool ReadInOrder(DesignBuilder& builder) {
    Buffers& buffers = BuffersOf(0);
    Cut first;
    if (!FindCut(fd_, 0, size_, size_, first, buffers.scratch)) return false;
    if (!ReadStretch(buffers.text, 0, first, std::nullopt, builder)) return false;
    int64_t at = first.offset;
    for (size_t k = 0; k < pieces_.size(); ++k) {
      Piece& piece = pieces_[k];
      if (!work_.Await(k)) return false;
      if (piece.begin < piece.end) {
        // Each piece ends where the next one that holds a cut begins.
        if (piece.begin != at) return false;
        piece.calls->ReplayInto(builder);
        at = piece.end;
      }
      work_.GiveBack(std::move(piece.calls));
      work_.Handed(k);
    }
    return at == size_;
  }

  const int fd_;
  const int64_t size_;
  PieceWork work_;
  std::vector<Piece> pieces_;
  std::vector<std::unique_ptr<Buffers>> buffers_;  // by thread
};

}  // namespace

bool ReadSexprInParallel(int fd, size_t size, DesignBuilder& builder,
                         const SplitOptions& options) {
  try {
    DesignBuilder read;
    SplitReading reading(fd, size, options);
    if (!reading.Run(read)) return false;
    builder = std::move(read);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quorbel
