#include "DesignReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "Cores.h"
#include "FileReading.h"
#include "ParallelSexprReader.h"
#include "Paths.h"
#include "ParallelXmlReader.h"
#include "ReadAhead.h"
#include "SexprFileText.h"
#include "SexprReader.h"
#include "XmlFastPath.h"
#include "XmlReader.h"

namespace quorbel {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
// From this size on, an XML netlist is cut into pieces parsed on several threads.
constexpr int64_t kSplitFrom = 4 * 1024 * 1024;
// From this size on, an S-expression netlist is cut into pieces parsed on several threads. The
// whole load in pieces (reader_bench SexprLoad*, medians of 7) takes 3.8 ms against 4.4 ms on
// the caller's thread alone for 1 MB, on two cores as on fifteen, and is even at 400 KB; from
// there up it beats read-ahead too (6 against 7-9 ms at 2 MB, 0.38-0.57 against 0.64-0.67 s at
// 200 MB), so a netlist that is not cut is parsed ahead only where the split reading gave up.
constexpr int64_t kSexprSplitFrom = 1024 * 1024;
// From this size on, a netlist that is not cut is parsed on a thread of its own while the design
// is built. Below it the builder's tables fit in the cache and build faster than the calls can be
// recorded and handed over.
constexpr int64_t kReadAheadFrom = 32 * 1024 * 1024;

// The design named "-" is standard input, and is called so in what is said about it.
constexpr char kStandardInput[] = "-";
constexpr char kStandardInputName[] = "(standard input)";

class File {
 public:
  // Standard input is read through a descriptor of its own, which closes as any file's does.
  explicit File(const std::string& path)
      : fd_(path == kStandardInput ? platform::DuplicateStandardInput()
                                   : platform::OpenToRead(path)) {}
  ~File() {
    if (fd_ >= 0) platform::CloseFile(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Appends up to `count` bytes to `into`; gives the number added (0 at the end) or -1.
  int64_t ReadInto(std::string& into, size_t count) {
    size_t old_size = into.size();
    into.resize(old_size + count);
    const int64_t got = platform::ReadSome(fd_, into.data() + old_size, count);
    into.resize(old_size + (got > 0 ? static_cast<size_t>(got) : 0));
    return got;
  }

 private:
  int fd_;
};

ReadError Failure(const std::string& path, std::string what) {
  ReadError error;
  error.file = path;
  error.what = std::move(what);
  return error;
}

ReadError CannotRead(const std::string& path) {
  return Failure(path, "cannot read: " + platform::LastFailure());
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Whether `text` opens the list `keyword`: its name, then a blank, a parenthesis or the end.
bool OpensList(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size() + 1 || text[0] != '(' ||
      text.substr(1, keyword.size()) != keyword) {
    return false;
  }
  return text.size() == keyword.size() + 1 || IsBlank(text[keyword.size() + 1]) ||
         text[keyword.size() + 1] == '(' || text[keyword.size() + 1] == ')';
}

// `word` as the system's command line reads it back: bare when it holds only characters no
// shell gives a meaning. On Windows in double quotes, as cmd and PowerShell take a word there
// (a Windows path holds no double quote); elsewhere in a POSIX shell's single quotes.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-=:,@%";
  const bool windows = platform::kFolderSeparator == '\\';
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos &&
      (!windows || word.find('%') == std::string_view::npos)) {
    return std::string(word);
  }
  if (windows) return "\"" + std::string(word) + "\"";
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The schematics, projects and boards of KiCad are the files most often given in place of the
// netlist exported from them. Such a file, told by its content where that is sure and else by
// its name, gets an error that says how to export the netlist; any other file gets nothing.
std::optional<ReadError> NotANetlistButKiCad(const std::string& opened, const std::string& path,
                                             std::string_view text) {
  enum class Kind { kNone, kSchematic, kProject, kBoard };
  Kind kind = Kind::kNone;
  if (OpensList(text, "kicad_sch") || text.substr(0, 23) == "EESchema Schematic File") {
    kind = Kind::kSchematic;
  } else if (OpensList(text, "kicad_pcb")) {
    kind = Kind::kBoard;
  } else if (opened != kStandardInput && (text.empty() || (text[0] != '(' && text[0] != '<'))) {
    if (EndsWith(path, ".kicad_sch") || EndsWith(path, ".sch")) kind = Kind::kSchematic;
    if (EndsWith(path, ".kicad_pro")) kind = Kind::kProject;
    if (EndsWith(path, ".kicad_pcb")) kind = Kind::kBoard;
  }
  if (kind == Kind::kNone) return std::nullopt;

  // The netlist goes beside the file, named after it; a project or board names its schematic.
  const size_t slash = path.find_last_of(platform::kFolderSeparator == '\\' ? "\\/" : "/");
  const size_t dot = path.rfind('.');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
          ? path.substr(0, dot)
          : path;
  const std::string schematic = kind == Kind::kSchematic ? path : stem + ".kicad_sch";
  const char* what = kind == Kind::kSchematic ? "a KiCad schematic"
                     : kind == Kind::kProject ? "a KiCad project"
                                              : "a KiCad board";
  // A file that came through a pipe has no name to build the command from.
  if (opened == kStandardInput) {
    return Failure(path, std::string(what) + ", not a netlist; export a netlist from " +
                             (kind == Kind::kSchematic ? "it" : "its schematic") +
                             " with File > Export > Netlist in KiCad's schematic editor");
  }
  return Failure(path, std::string(what) + ", not a netlist; export a netlist from " +
                           (kind == Kind::kSchematic ? "it" : "its schematic") +
                           " with File > Export > Netlist in KiCad's schematic editor, or with: "
                           "kicad-cli sch export netlist --format kicadxml -o " +
                           ShellWord(stem + ".xml") + " " + ShellWord(schematic));
}

ReadError ReadDesignFile(const std::string& opened, DesignBuilder& builder) {
  File file(opened);
  const std::string path = opened == kStandardInput ? kStandardInputName : opened;
  if (!file.is_open()) return CannotRead(path);
  // Only a regular file read from its start is read at offsets, ahead or in pieces on several
  // threads. Anything else (a pipe, a socket, standard input left part-read by whoever ran this
  // program) is read once, in order, the plain way.
  int64_t file_size = 0;
  const bool positioned = platform::IsRegularFileAtStart(file.fd(), file_size);

  // Read until the first byte that tells the dialect, past a UTF-8 byte order mark and blanks.
  std::string head;
  size_t bom = 0;
  size_t first = 0;
  for (;;) {
    const int64_t got = file.ReadInto(head, kBlockSize);
    if (got < 0) return CannotRead(path);
    if (first == 0 && head.size() >= 3 && head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      first = bom = 3;
    }
    while (first < head.size() && IsBlank(head[first])) ++first;
    if (first < head.size() || got == 0) break;
  }
  if (first >= head.size()) return Failure(path, "the file is empty");
  if (std::optional<ReadError> error =
          NotANetlistButKiCad(opened, path, std::string_view(head).substr(first))) {
    return *error;
  }
  const bool sized = positioned && file_size > 0;
  const bool threads = positioned && UsableCores() > 1;
  const bool read_ahead = threads && file_size >= kReadAheadFrom;

  // Blanks before the root are left to the ordinary reading, which tells whether they may be.
  // An XML netlist goes to the fast path first: split into pieces read on several threads where
  // it is large and there is more than one core, else whole on this thread. Each builds into a
  // builder of its own; where it gives up, `builder` is as it was, and the ordinary reading
  // below starts from the start of the file.
  if (head[first] == '<' && positioned && first == bom &&
      CanReadXmlInParallel(std::string_view(head).substr(first))) {
    const auto size = static_cast<size_t>(file_size);
    if (threads && file_size >= kSplitFrom ? ReadXmlInParallel(file.fd(), size, path, builder)
                                              : ReadXmlByFastPath(file.fd(), size, builder)) {
      return {};
    }
  }
  if (head[first] == '(' && threads && file_size >= kSexprSplitFrom &&
      ReadSexprInParallel(file.fd(), static_cast<size_t>(file_size), builder)) {
    return {};
  }
  if (sized) builder.ExpectFileSize(static_cast<size_t>(file_size));

  if (head[first] == '(') {
    SexprFileText text(file.fd());
    if (!text.Reserve(head.size() + kBlockSize)) {
      return Failure(path, "not enough memory to read the file");
    }
    text.Append(head);
    head = std::string();
    if (read_ahead) {
      return ReadAhead(
          [&text, &path](DesignSink& sink) { return ReadSexprNetlist(text, path, sink); },
          builder);
    }
    return ReadSexprNetlist(text, path, builder);
  }

  if (head[first] == '<') {
    auto read = [&](DesignSink& sink) {
      XmlReader reader(path, sink);
      if (!reader.Parse(head, false)) return reader.error();
      std::string block;
      block.reserve(kBlockSize);
      for (;;) {
        block.clear();
        const int64_t got = file.ReadInto(block, kBlockSize);
        if (got < 0) return CannotRead(path);
        if (!reader.Parse(block, got == 0) || got == 0) return reader.error();
      }
    };
    return read_ahead ? ReadAhead(read, builder) : read(builder);
  }

  ReadError error = Failure(path, "not a KiCad netlist (expected '(export' or '<export')");
  error.line = 1;
  error.column = 1;
  for (size_t k = 0; k < first; ++k) {
    if (head[k] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  return error;
}

}  // namespace

ReadError ReadDesign(const std::string& path, DesignBuilder& builder) {
  try {
    return ReadDesignFile(path, builder);
  } catch (const std::bad_alloc&) {
    return Failure(path, "not enough memory to read the file");
  } catch (const std::length_error& error) {  // a design too large for 32-bit ids
    return Failure(path, error.what());
  }
}

}  // namespace quorbel
