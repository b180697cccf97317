#include "Session.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "DesignBuilder.h"
#include "DesignReader.h"
#include "FileIdentity.h"
#include "Loader.h"
#include "LocalTime.h"
#include "NaturalOrder.h"
#include "NetSortKey.h"
#include "ProjectList.h"
#include "WalkPrefetch.h"

namespace quorbel {

namespace {

// The design keeps the title block in the order of its symbols.
static_assert(QUORBEL_SYMBOL_TITLE_COMMENT_4 - QUORBEL_SYMBOL_TITLE_SOURCE + 1 == kTitleSymbolCount);

constexpr std::string_view kFifteenSpaces = "               ";
constexpr std::string_view kPinTypeTexts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};

// Whether `text` is `word`. The part walk names what comes next once per row, so this compares
// in line, a character at a time, stopping at the first difference without reading beyond it.
bool IsWord(const char* text, std::string_view word) {
  for (const char c : word) {
    if (*text++ != c) return false;
  }
  return *text == '\0';
}

// Which file a path names in a role. `standard_stream`: the descriptor "-" stands for in this
// role (0 or 1), or -1 where "-" is a file's name. Such a stream is one of the four files only
// where it is a file: a pipe is this run's alone.
platform::FileIdentity IdentityOf(const std::string& path, int standard_stream) {
  if (standard_stream >= 0 && path == kStandardStream) {
    return platform::FileIdentity::OfStandardStream(standard_stream);
  }
  return platform::FileIdentity::Of(path);
}

// The line that begins a run's lines in the --log file, so that a log of many runs tells them
// apart: when (ISO 8601, local time with its offset from UTC), which program, which design and
// which output, as named.
std::string RunHeading(const std::string& design, const std::string& output) {
  return platform::LocalTimeNow() + " " + platform::ProgramName() + ": design " +
         (design == kStandardStream ? "(standard input)" : "'" + design + "'") + ", output " +
         (output == kStandardStream ? "(standard output)" : "'" + output + "'");
}

}  // namespace

Session::Session(int console) : log_(console) {
  output_.SetBeforeDirectBlock([this] { log_.Flush(); });
}

Session::~Session() = default;

void Session::LogError(std::string_view what) {
  std::string line = "ERROR: ";
  line.append(what);
  log_.Line(line);
}

void Session::Reset() {
  open_ = false;
  output_.Abandon();
  output_name_.clear();
  design_ = Design();
  texts_ascii_ = false;
  net_order_.clear();
  nets_sorted_ = false;
  parts_by_reference_.clear();
  net_ = part_ = pin_ = kNone;
  walk_ = Walk::kNone;
  net_pin_position_ = part_pin_position_ = 0;
  part_walk_ = load_walk_ = kNone;
  pin_symbols_read_ = false;
  char_sets_ = {};
  current_char_set_ = 0;
  number_width_ = 1;
  pin_map_ = {};
}

void Session::FailOutOfMemory() noexcept {
  log_.EmergencyLine("ERROR: out of memory");
  output_.Abandon();
  open_ = false;
  design_ = Design();
}

// The log's lines go out in blocks, and the program may write to its own streams after any of
// the operations that a run calls once (its prompts, the closing box, a line of its own on
// standard error): each of them puts out what the log holds before it returns, so that the
// log keeps its order with what the program prints.

int32_t Session::InitNetDLL(const char* command_line, const char* output_name) {
  const int32_t result = OpenOrFail(command_line, output_name);
  log_.Flush();
  return result;
}

int32_t Session::OpenOrFail(const char* command_line, const char* output_name) {
  if (open_) {
    LogError("a session is already open");
    return 1;
  }
  try {
    return OpenSession(command_line, output_name);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  } catch (const std::exception& error) {
    LogError(std::string("cannot open the session: ") + error.what());
  }
  Reset();
  return 1;
}

bool Session::FilesAreDistinct(const CommandLine& options, const std::string& output) {
  // Appending the log or the project list to the design would damage the very file the user
  // netlists, and either of them written into the output would corrupt the netlist or be
  // thrown away with the older output.
  struct Role {
    const char* what;
    const std::string* path;
    int standard_stream;  ///< what "-" stands for in the role, or -1 for a file of that name
  };
  const Role roles[] = {
      {"design file", &options.design, 0},
      {"log file", options.log_file ? &*options.log_file : nullptr, -1},
      {"output file", &output, 1},
      {"project list", options.project_file ? &*options.project_file : nullptr, -1},
  };
  platform::FileIdentity identities[std::size(roles)];
  for (size_t i = 0; i < std::size(roles); ++i) {
    if (roles[i].path != nullptr) {
      identities[i] = IdentityOf(*roles[i].path, roles[i].standard_stream);
    }
  }
  for (size_t later = 1; later < std::size(roles); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (identities[later] == identities[earlier]) {
        LogError(std::string(roles[later].what) + " '" + *roles[later].path + "' is the " +
                 roles[earlier].what + " '" + *roles[earlier].path + "'");
        return false;
      }
    }
  }
  return true;
}

int32_t Session::OpenSession(const char* command_line, const char* output_name) {
  Reset();
  log_.Close();  // the log file of an earlier session
  log_.BeginRun();
  project_file_.reset();
  const CommandLine options = ParseCommandLine(command_line);
  std::string why;
  if (!options.ok()) {
    // Standard error only: on a garbled line the "log file" may well be the design itself
    // (`--log board.net` without a design), which an appended line would damage.
    project_file_ = options.project_file;
    LogError(options.error);
    log_.Line("usage: " + platform::ProgramName() +
              " [--log FILE] [--project FILE] DESIGN");
    Reset();
    return 1;
  }
  const std::string output = output_name;
  // Refused before any of the files is touched, so the refusal reaches standard error only.
  if (!output.empty() && !FilesAreDistinct(options, output)) {
    Reset();
    return 1;
  }
  project_file_ = options.project_file;
  if (options.log_file &&
      !log_.OpenFile(*options.log_file, why, RunHeading(options.design, output))) {
    LogError("cannot open log file '" + *options.log_file + "': " + why);
    Reset();
    return 1;
  }
  if (output.empty()) {
    LogError("no output file named");
    Reset();
    return 1;
  }

  // The temporary output is made before the design is read, so that a folder that is missing,
  // read-only for this user or on a read-only file system (which stops root too, where a
  // permission check would not) is told at once, not after a long read. It is nameless where
  // the file system allows, so a design that then fails to read leaves nothing behind.
  if (!output_.Create(output, why)) {
    // An output that may not be replaced is reported as a write to it that failed.
    LogError(output == kStandardStream ? "cannot write to standard output: " + why
             : (output_.refused() ? "cannot write '" : "cannot create '") + output + "': " + why);
    Reset();
    return 1;
  }

  DesignBuilder builder;
  const ReadError error = ReadDesign(options.design, builder);
  if (!error.ok()) {
    LogError(error.Message());
    Reset();
    return 1;
  }
  std::vector<std::string> warnings;
  design_ = builder.Finish(warnings);
  const std::string_view texts = design_.texts.Contents();
  texts_ascii_ = IsAscii(texts.data(), texts.size());
  for (const std::string& warning : warnings) log_.Line(warning);

  net_order_.resize(design_.nets.size());
  for (size_t i = 0; i < net_order_.size(); ++i) net_order_[i] = static_cast<Id>(i);
  output_name_ = output;
  open_ = true;
  return 0;
}

int32_t Session::NetDLLCleanup() {
  // The walk's lines go out before the output is put on the disk, which may take a while.
  log_.Flush();
  if (!open_) return -1;
  std::string why;
  const bool written = output_.Finish(why);
  if (!written && output_name_ == kStandardStream) {
    // What went out cannot be taken back from a pipe or a terminal.
    LogError("cannot write to standard output: " + why +
             "; what reached it is not the whole netlist");
  } else if (!written) {
    LogError("cannot write '" + output_name_ + "': " + why);
  }
  Reset();  // keeps the project list and the log: InsertFileInPM follows the cleanup
  log_.Flush();
  return written ? 0 : 1;
}

int32_t Session::GetNetCount() const {
  if (!open_) return 0;
  return static_cast<int32_t>(std::min<size_t>(design_.nets.size(), INT32_MAX));
}

int32_t Session::MakeNetCurrent(int32_t index) {
  if (!open_) return -1;
  part_ = pin_ = kNone;
  walk_ = Walk::kNet;
  net_pin_position_ = 0;
  if (index < 0 || static_cast<size_t>(index) >= net_order_.size()) {
    net_ = kNone;
    return 1;
  }
  net_ = net_order_[static_cast<size_t>(index)];
  if (nets_sorted_) {
    FetchNetsAhead(design_, net_order_, static_cast<size_t>(index), pin_symbols_read_);
  }
  return 0;
}

int32_t Session::FirstNetPin() {
  if (!open_ || walk_ != Walk::kNet || net_ == kNone) return 0;
  const Net& net = design_.nets[static_cast<size_t>(net_)];
  net_pin_position_ = 0;
  if (net.node_count == 0) {
    part_ = pin_ = kNone;
    return 0;
  }
  pin_ = design_.net_nodes[net.first_node];
  part_ = design_.pins[static_cast<size_t>(pin_)].part;
  FetchNetNodesAhead(design_, net.first_node, pin_symbols_read_);
  pin_symbols_read_ = false;
  return 1;
}

int32_t Session::NextNetPin() {
  if (!open_ || walk_ != Walk::kNet || net_ == kNone || pin_ == kNone) return 0;
  const Net& net = design_.nets[static_cast<size_t>(net_)];
  if (net_pin_position_ + 1 >= net.node_count) {
    part_ = pin_ = kNone;
    return 0;
  }
  ++net_pin_position_;
  pin_ = design_.net_nodes[net.first_node + net_pin_position_];
  part_ = design_.pins[static_cast<size_t>(pin_)].part;
  FetchNetNodesAhead(design_, net.first_node + net_pin_position_, pin_symbols_read_);
  pin_symbols_read_ = false;
  return 1;
}

int32_t Session::SortNets() {
  if (!open_) return -1;
  const std::vector<Net>& nets = design_.nets;
  std::vector<NetSortKey> keys(net_order_.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i] = MakeNetSortKey(design_.Text(nets[static_cast<size_t>(net_order_[i])].name),
                             net_order_[i]);
  }
  std::stable_sort(keys.begin(), keys.end(), [this, &nets](const NetSortKey& a,
                                                           const NetSortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const Net& first = nets[static_cast<size_t>(a.net)];
    const Net& second = nets[static_cast<size_t>(b.net)];
    const int order = NaturalCompare(design_.Text(first.name), design_.Text(second.name));
    return order != 0 ? order < 0 : first.code < second.code;
  });
  for (size_t i = 0; i < keys.size(); ++i) net_order_[i] = keys[i].net;
  nets_sorted_ = true;
  return 0;
}

int32_t Session::LoadInstance() {
  if (!open_) return 0;
  const size_t next = load_walk_ == kNone ? 0 : static_cast<size_t>(load_walk_) + 1;
  net_ = pin_ = kNone;
  walk_ = Walk::kNone;
  if (next >= design_.parts.size()) {
    load_walk_ = static_cast<Id>(design_.parts.size());
    part_ = kNone;
    return 0;
  }
  load_walk_ = static_cast<Id>(next);
  part_ = load_walk_;
  return 1;
}

void Session::SelectPartPin(uint32_t position) {
  const Part& part = design_.parts[static_cast<size_t>(part_)];
  part_pin_position_ = position;
  if (position >= part.pin_count) {
    pin_ = net_ = kNone;
    return;
  }
  FetchPartPinsAhead(design_, part.first_pin + position);
  pin_ = design_.part_pins[part.first_pin + position];
  net_ = design_.pins[static_cast<size_t>(pin_)].net;
}

void Session::EnterPart(Id part) {
  part_walk_ = part;
  part_ = part;
  walk_ = Walk::kPart;
  FetchPartAhead(design_, static_cast<size_t>(part));
  SelectPartPin(0);
}

int32_t Session::SetFirst(const char* what) {
  if (!open_ || std::string_view(what) != "ALL") return -1;
  if (design_.parts.empty()) {
    part_ = pin_ = net_ = kNone;
    walk_ = Walk::kNone;
    part_walk_ = kNone;
    return 0;
  }
  EnterPart(0);
  return 1;
}

int32_t Session::SetNext(const char* what) {
  if (!open_) return -1;
  if (IsWord(what, "NODES")) {
    if (walk_ != Walk::kPart || part_ == kNone) return 0;
    const Part& part = design_.parts[static_cast<size_t>(part_)];
    if (pin_ == kNone || part_pin_position_ + 1 >= part.pin_count) {
      pin_ = net_ = kNone;
      return 0;
    }
    SelectPartPin(part_pin_position_ + 1);
    return 1;
  }
  if (IsWord(what, "ALL")) {
    const size_t next = part_walk_ == kNone ? 0 : static_cast<size_t>(part_walk_) + 1;
    if (next >= design_.parts.size()) {
      part_walk_ = static_cast<Id>(design_.parts.size());
      part_ = pin_ = net_ = kNone;
      walk_ = Walk::kNone;
      return 0;
    }
    EnterPart(static_cast<Id>(next));
    return 1;
  }
  return -1;
}

int32_t Session::LoadFieldString(const char* buffer) {
  if (!open_) return -1;
  const std::string_view reference = BufferText(buffer);
  const std::vector<Part>& parts = design_.parts;
  // The buffer holds at most 255 bytes of a reference, so the current part is matched by as
  // much of its reference as CopySymbol puts in a buffer: another part whose reference is just
  // that cut must not take its place.
  if (part_ != kNone) {
    const std::string_view own = design_.Text(parts[static_cast<size_t>(part_)].reference);
    if (own.substr(0, BufferCut(own)) == reference) return 0;
  }
  if (parts_by_reference_.empty() && !parts.empty()) {
    parts_by_reference_.reserve(parts.size());
    // emplace keeps the first part of a reference, as the component list does
    for (size_t i = 0; i < parts.size(); ++i) {
      parts_by_reference_.emplace(design_.Text(parts[i].reference), static_cast<Id>(i));
    }
  }
  const auto found = parts_by_reference_.find(reference);
  if (found == parts_by_reference_.end()) return 1;
  EnterPart(found->second);
  return 0;
}

std::string_view Session::OtherSymbol(int32_t index) {
  const Net* net = net_ != kNone ? &design_.nets[static_cast<size_t>(net_)] : nullptr;
  const Part* part = part_ != kNone ? &design_.parts[static_cast<size_t>(part_)] : nullptr;
  const Pin* pin = pin_ != kNone ? &design_.pins[static_cast<size_t>(pin_)] : nullptr;
  switch (index) {
    case QUORBEL_SYMBOL_NET_NAME_KIND:
      return net ? std::string_view(&net->kind, 1) : std::string_view();
    case QUORBEL_SYMBOL_FOOTPRINT:
      pin_symbols_read_ = true;
      return part ? design_.Text(part->footprint) : std::string_view();
    case QUORBEL_SYMBOL_PIN_TYPE:
      pin_symbols_read_ = true;
      return pin && pin->type < std::size(kPinTypeTexts) ? kPinTypeTexts[pin->type]
                                                         : std::string_view();
    case QUORBEL_SYMBOL_NODE_NUMBER:
      if (!net) return {};
      return std::string_view(number_text_, FormatNumber(net->code, number_width_, number_text_));
    case QUORBEL_SYMBOL_TIME_STAMP:
      pin_symbols_read_ = true;
      return part ? design_.Text(part->timestamp) : std::string_view();
    default:
      if (index >= QUORBEL_SYMBOL_TITLE_SOURCE && index <= QUORBEL_SYMBOL_TITLE_COMMENT_4) {
        return design_.Text(design_.title[static_cast<size_t>(index - QUORBEL_SYMBOL_TITLE_SOURCE)]);
      }
      return {};
  }
}

int32_t Session::GetStandardSymbol(int32_t index) const {
  if (!open_) return 0;
  switch (index) {
    case QUORBEL_SYMBOL_NET_NAME_KIND:
      return net_ != kNone
                 ? static_cast<unsigned char>(design_.nets[static_cast<size_t>(net_)].kind)
                 : 0;
    case QUORBEL_SYMBOL_PIN_TYPE:
      return pin_ != kNone ? design_.pins[static_cast<size_t>(pin_)].type : 0;
    case QUORBEL_SYMBOL_NODE_NUMBER:
      if (net_ == kNone) return 0;
      return static_cast<int32_t>(std::clamp<int64_t>(design_.nets[static_cast<size_t>(net_)].code,
                                                      INT32_MIN, INT32_MAX));
    default: return 0;
  }
}

int32_t Session::CLen(const char* buffer) {
  return static_cast<int32_t>(TextLength(buffer, strnlen(buffer, kSymbolBufferText)));
}

int32_t Session::SetCharSet(const char* text) {
  if (!open_) return -1;
  // The formats switch between two sets for every pin, their name set and the digits, so the
  // set before the current one is kept and only a set seen in neither is built anew.
  // strcmp stops at the first difference, where comparing as std::string would first measure
  // the whole text, once for each set.
  if (std::strcmp(char_sets_[current_char_set_].text.c_str(), text) == 0) return 0;
  current_char_set_ ^= 1;
  CharSet& set = char_sets_[current_char_set_];
  if (std::strcmp(set.text.c_str(), text) == 0) return 0;
  set.text = text;
  set.members.fill(false);
  for (const char* c = text; *c != '\0'; ++c) set.members[static_cast<unsigned char>(*c)] = true;
  return 0;
}

int32_t Session::SymbolInCharSet(const char* buffer) const {
  if (!open_) return 0;
  // The NUL is never a member, so one pass finds both the end and any stranger.
  const std::array<bool, 256>& members = char_sets_[current_char_set_].members;
  for (size_t i = 0; i < kSymbolBufferText; ++i) {
    const unsigned char c = static_cast<unsigned char>(buffer[i]);
    if (!members[c]) return c == '\0';
  }
  return 1;
}

int32_t Session::SetNumberWidth(int32_t width) {
  if (!open_) return -1;
  number_width_ = std::clamp(width, 1, 10);
  return 0;
}

int32_t Session::WriteInteger(int32_t stream, int32_t value) {
  char text[32];
  return Write(stream, std::string_view(text, FormatNumber(value, number_width_, text))) ? 0 : 1;
}

int32_t Session::SetPinMap(int32_t entry, const char* text) {
  if (!open_ || entry < 0 || entry >= static_cast<int32_t>(pin_map_.size())) return -1;
  pin_map_[static_cast<size_t>(entry)] = text;
  return 0;
}

int32_t Session::WriteMap(int32_t stream, int32_t code) {
  const bool mapped = code >= 0 && code < static_cast<int32_t>(pin_map_.size()) &&
                      pin_map_[static_cast<size_t>(code)].has_value();
  return Write(stream, mapped ? std::string_view(*pin_map_[static_cast<size_t>(code)])
                              : kFifteenSpaces)
             ? 0
             : 1;
}

int32_t Session::GetLogSeverity() {
  log_.Flush();
  return log_.worst();
}

int32_t Session::CopySessionLog(char* buffer, int32_t size) {
  log_.Flush();
  const std::string text = log_.KeptText();
  if (size > 0) {
    const size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
}

int32_t Session::InsertFileInPM(const char* output_name) {
  log_.Flush();
  // Standard output has no path that a project list could hold.
  if (!project_file_ || std::string_view(output_name) == kStandardStream) return 0;
  std::string why;
  if (AddToProjectList(*project_file_, output_name, why)) return 0;
  LogError(why);  // an ERROR line, which goes out at once
  return 1;
}

}  // namespace quorbel
