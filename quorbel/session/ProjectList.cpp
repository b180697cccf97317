#include "ProjectList.h"

#include <filesystem>
#include <string_view>

#include "FileAppend.h"
#include "FileReading.h"
#include "Paths.h"

namespace quorbel {
namespace {

// Whether the project list at `path` has `line` as one of its lines, read a block at a time so
// that a list of any size takes no more memory than one line of the length sought. `ends_open`
// tells whether the list ends without a line end. A missing list holds nothing; anything but a
// regular file is refused, since a device such as /dev/zero would never end.
bool ProjectListHolds(const std::string& path, std::string_view line, bool& holds,
                      bool& ends_open, std::string& why) {
  holds = false;
  ends_open = false;
  const int fd = platform::OpenToReadWithoutWaiting(path);
  if (fd < 0) {
    if (platform::LastFailureIsNotFound()) return true;
    why = platform::LastFailure();
    return false;
  }
  int64_t size = 0;
  if (!platform::IsRegularFileAtStart(fd, size)) {
    platform::CloseFile(fd);
    why = "it is not a regular file";
    return false;
  }
  std::string current;  // the line read so far, while it can still match
  bool too_long = false;
  char block[65536];
  for (;;) {
    const int64_t got = platform::ReadSome(fd, block, sizeof block);
    if (got < 0) {
      why = platform::LastFailure();
      platform::CloseFile(fd);
      return false;
    }
    if (got == 0) break;
    for (std::string_view rest(block, static_cast<size_t>(got)); !rest.empty();) {
      const size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      if (!too_long && current.size() + piece.size() <= line.size() + 1) {
        current.append(piece);
      } else {
        too_long = true;
      }
      if (end == std::string_view::npos) break;
      std::string_view entry = current;
      if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
      if (!too_long && entry == line) holds = true;
      current.clear();
      too_long = false;
      rest.remove_prefix(end + 1);
    }
    ends_open = block[got - 1] != '\n';
  }
  platform::CloseFile(fd);
  std::string_view last = current;
  if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
  if (!too_long && !current.empty() && last == line) holds = true;
  return true;
}

}  // namespace

bool AddToProjectList(const std::string& list, const std::string& output, std::string& error) {
  if (output.empty() || !platform::Exists(output)) return true;
  std::string absolute = output;
  if (!platform::IsAbsolute(output)) {
    const std::string folder = platform::CurrentFolder();
    if (folder.empty()) {
      error = "cannot add '" + output + "' to project list '" + list +
              "': " + platform::LastFailure();
      return false;
    }
    absolute = folder + platform::kFolderSeparator + output;
  }
  // The path's text is UTF-8 on every system: a narrow std::string would be taken in the
  // Windows code page there, and a name such as 回路.wir come back as other letters.
  const std::u8string normal =
      std::filesystem::path(std::u8string(absolute.begin(), absolute.end()))
          .lexically_normal()
          .u8string();
  absolute.assign(normal.begin(), normal.end());
  if (absolute.find('\n') != std::string::npos) {
    error = "cannot add '" + output + "' to project list '" + list +
            "': its output holds a line break";
    return false;
  }
  bool holds = false;
  bool ends_open = false;
  std::string why;
  if (!ProjectListHolds(list, absolute, holds, ends_open, why)) {
    error = "cannot read project list '" + list + "': " + why;
    return false;
  }
  if (holds) return true;
  std::string entry;
  if (ends_open) entry += '\n';
  entry += absolute;
  entry += '\n';
  if (!platform::AppendToFile(list, entry)) {
    error = "cannot add '" + output + "' to project list '" + list +
            "': " + platform::LastFailure();
    return false;
  }
  return true;
}

}  // namespace quorbel
