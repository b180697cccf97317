// The session's operations in any order, with any arguments, over any design: what a format
// module can do through the C interface must never crash the library or break its promises on
// buffers (a symbol buffer holds 255 bytes and a NUL) and on the characters of UTF-8 texts.
// Also checks that a command line quoted by the programs' own CommandLineText splits back into
// the same arguments.
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "CommandLineText.h"
#include "ScratchFile.h"
#include "Session.h"

namespace {

// One fuzz input is spent in a fixed order: up to four arguments for the quoting check, then the
// design text, then operation choices with their arguments. The design goes to a scratch file, a
// session is initialised on it, and the operations run against that session while sharing one
// Buffer, so what one call leaves there feeds later ones. A failed check ends in Broken, whose
// abort makes the fuzzer keep the input. Changing what is consumed, or in which order, changes
// what saved inputs mean.
constexpr size_t kBuffer = 256;

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

// Empty arguments count too: {"a", ""} must come back as two arguments, and an empty list as none.
void CheckCommandLineRoundTrip(FuzzedDataProvider& input) {
  std::vector<std::string> arguments(input.ConsumeIntegralInRange<size_t>(0, 4));
  for (std::string& argument : arguments) {
    argument = input.ConsumeRandomLengthString(64);
    // A NUL ends the text in the C interface, so no argument can hold one.
    argument = argument.substr(0, argument.find('\0'));
  }
  const std::string text = CommandLineText(arguments);
  std::string error;
  const std::vector<std::string> split = quorbel::SplitCommandLine(text, error);
  // An error text fails the check even when the arguments match.
  if (split != arguments || !error.empty()) {
    std::fprintf(stderr, "[%s] gave %zu arguments for %zu (%s)\n", text.c_str(), split.size(),
                 arguments.size(), error.c_str());
    for (const std::string& argument : split) std::fprintf(stderr, "  [%s]\n", argument.c_str());
    Broken("a quoted command line does not split back into its arguments");
  }
}

// A symbol buffer as a module holds it: 256 bytes, its text ended by a NUL somewhere in them.
struct Buffer {
  char text[kBuffer] = {};
  // Takes at most 255 bytes, so the last byte stays NUL after the memset. The bytes may hold a NUL
  // themselves, which makes the text shorter than what was copied.
  void Fill(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(kBuffer - 1);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, bytes.data(), bytes.size());
  }
};

// Half the draws stay at 0 or 1; the rest may be any value, negative ones included.
int32_t Stream(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(0, 1)
                             : input.ConsumeIntegral<int32_t>();
}

int32_t SymbolIndex(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-1, 35)
                             : input.ConsumeIntegral<int32_t>();
}

// Picks 2 and 3 both give free text, up to 300 bytes and so longer than a symbol buffer can hold.
std::string Text(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return "ALL";
    case 1: return "NODES";
    default: {
      const std::string text = input.ConsumeRandomLengthString(300);
      return text.substr(0, text.find('\0'));
    }
  }
}

void CheckBuffer(const Buffer& buffer, int32_t length, const char* what) {
  // The order matters: the range test keeps text[length] inside the array, and the NUL found there
  // keeps strlen inside it. strlen then catches a NUL that comes too early, as with length 5 for
  // "ab".
  if (length < 0 || length > 255 || buffer.text[length] != '\0' ||
      std::strlen(buffer.text) != static_cast<size_t>(length)) {
    Broken(what);
  }
}

// The length of a text as the library promises to count it, decoded the long way, code point
// by code point: its characters where it is valid UTF-8 (shortest forms, no surrogates, nothing
// above U+10FFFF), else its bytes.
int32_t CountedLength(const std::string& text) {
  int32_t characters = 0;
  for (size_t at = 0; at < text.size(); ++characters) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t size = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3
                                    : lead >> 3 == 30 ? 4 : 0;
    if (size == 0 || at + size > text.size()) return static_cast<int32_t>(text.size());
    uint32_t code = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return static_cast<int32_t>(text.size());
      code = code << 6 | (next & 0x3F);
    }
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return static_cast<int32_t>(text.size());
    }
    at += size;
  }
  return characters;
}

// Whether `text` is valid UTF-8 with a character of more than one byte.
bool IsWideUtf8(const std::string& text) {
  return CountedLength(text) != static_cast<int32_t>(text.size());
}

void RunOperations(FuzzedDataProvider& input, quorbel::Session& session,
                   const std::string& command_line, const std::string& output) {
  Buffer buffer;
  for (int count = 0; count < 200 && input.remaining_bytes() > 0; ++count) {
    switch (input.ConsumeIntegralInRange<int>(0, 27)) {
      case 0: session.GetNetCount(); break;
      case 1: session.MakeNetCurrent(input.ConsumeIntegralInRange<int32_t>(-2, 40)); break;
      case 2: session.FirstNetPin(); break;
      case 3: session.NextNetPin(); break;
      case 4: session.SortNets(); break;
      case 5: session.LoadInstance(); break;
      case 6: session.SetFirst(Text(input).c_str()); break;
      case 7: session.SetNext(Text(input).c_str()); break;
      case 8:
        if (input.ConsumeBool()) {
          buffer.Fill(input);
        } else {
          session.CopySymbol(3, buffer.text);
        }
        session.LoadFieldString(buffer.text);
        break;
      case 9: {
        const int32_t index = SymbolIndex(input);
        const int32_t length = session.CopySymbol(index, buffer.text);
        CheckBuffer(buffer, length, "CopySymbol");
        // A cut leaves at least 252 bytes, the most that end one character short of 255.
        const int32_t copied = CountedLength(buffer.text);
        const int32_t whole = session.SymbolLength(index);
        if (whole < copied || (length < 252 && whole != copied)) Broken("SymbolLength");
        break;
      }
      case 10: session.GetStandardSymbol(SymbolIndex(input)); break;
      case 11: session.WriteSymbol(Stream(input), SymbolIndex(input)); break;
      case 12:
        if (quorbel::Session::CLen(buffer.text) != CountedLength(buffer.text)) Broken("CLen");
        break;
      case 13: {
        const int32_t width = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-1, 300)
                                                  : input.ConsumeIntegral<int32_t>();
        const std::string before = buffer.text;
        const int32_t characters = session.PadSpaces(buffer.text, width);
        const std::string after = buffer.text;
        CheckBuffer(buffer, static_cast<int32_t>(after.size()), "PadSpaces");
        const int32_t wanted = width < 0 ? 0 : width > 255 ? 255 : width;
        // A UTF-8 text gets exactly the width in characters, but where they fill the buffer
        // first; any other text exactly the width in bytes. The text kept is a prefix of the
        // old one, cut between characters, and the rest spaces.
        const bool wide = IsWideUtf8(before);
        if (wide ? characters != CountedLength(after) ||
                       (characters != wanted && (characters > wanted || after.size() != 255))
                 : characters != wanted || after.size() != static_cast<size_t>(wanted)) {
          Broken("PadSpaces width");
        }
        const size_t kept = std::min(before.size(), after.size());
        if (after.compare(0, kept, before, 0, kept) != 0 ||
            after.find_first_not_of(' ', kept) != std::string::npos ||
            (wide && kept < before.size() &&
             (static_cast<unsigned char>(before[kept]) & 0xC0) == 0x80)) {
          Broken("PadSpaces text");
        }
        break;
      }
      case 14: {
        const int32_t c = quorbel::Session::GetSymbolChar(input.ConsumeIntegral<int32_t>(),
                                                          buffer.text);
        if (c < 0 || c > 255) Broken("GetSymbolChar");
        break;
      }
      case 15: session.SetCharSet(Text(input).c_str()); break;
      case 16: session.SymbolInCharSet(buffer.text); break;
      case 17: session.SetNumberWidth(input.ConsumeIntegral<int32_t>()); break;
      case 18: session.WriteInteger(Stream(input), input.ConsumeIntegral<int32_t>()); break;
      case 19:
        session.SetPinMap(input.ConsumeIntegralInRange<int32_t>(-1, 9), Text(input).c_str());
        break;
      case 20: session.WriteMap(Stream(input), input.ConsumeIntegralInRange<int32_t>(-1, 9)); break;
      case 21: session.WriteString(Stream(input), Text(input).c_str()); break;
      case 22: session.WriteString(Stream(input), buffer.text); break;
      case 23: session.WriteCrLf(Stream(input)); break;
      case 24: session.NetDLLCleanup(); break;
      case 25: session.InitNetDLL(command_line.c_str(), output.c_str()); break;
      case 26: session.InsertFileInPM(output.c_str()); break;
      case 27: buffer.Fill(input); break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string design = fuzzing::ScratchFile("design");
  static const std::string output = fuzzing::ScratchFile("output");
  FuzzedDataProvider input(data, size);
  CheckCommandLineRoundTrip(input);

  const std::string text = input.ConsumeRandomLengthString(8192);
  // The path is reused by every run in this process, so O_TRUNC is needed to keep the tail of a
  // longer earlier design out of this one.
  const int fd = open(design.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    Broken("cannot write the design");
  }
  close(fd);

  {
    // The inner block destroys the session before its files are unlinked.
    quorbel::Session session(fuzzing::NullDevice());
    const std::string command_line = CommandLineText({design});
    session.InitNetDLL(command_line.c_str(), output.c_str());
    RunOperations(input, session, command_line, output);
    // This may follow a cleanup already made by case 24, so repeated cleanup is exercised too.
    session.NetDLLCleanup();
  }
  unlink(design.c_str());
  unlink(output.c_str());
  return 0;
}
