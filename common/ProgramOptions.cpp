#include "ProgramOptions.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "Console.h"
#include "FileIdentity.h"
#include "FileReading.h"

namespace {

// Where a value option puts what it is given.
enum class Target { kOutput, kLog, kProject };

struct ValueOption {
  std::string_view name;
  Target target;
};

constexpr ValueOption kValueOptions[] = {
    {"--output", Target::kOutput},
    {"--log", Target::kLog},
    {"--project", Target::kProject},
};

class Reader {
 public:
  Reader(const std::vector<std::string>& arguments, bool run_options)
      : arguments_(arguments), run_options_(run_options) {}

  ProgramOptions Read() {
    bool options_done = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      if (options_done || argument.size() < 2 || argument[0] != '-') {
        Operand(argument, options_done);
      } else if (argument == "--") {
        options_done = true;
      } else if (argument[1] == '-') {
        LongOption(argument);
      } else {
        ShortOption(argument);
      }
    }
    if (!design_seen_) {
      result_.design_missing = result_.error.empty();
      Fault("no design file named");
    }
    // The project list takes the output's path, and standard output has none.
    if (result_.output == kStandardStream && project_named_) {
      Fault("option '--project' needs an output file, not standard output");
      result_.design_missing = false;  // the line lacks more than its design
    }
    if (answer_ != ProgramOptions::Action::kRun) {
      result_.action = answer_;
    } else if (!result_.error.empty()) {
      result_.action = ProgramOptions::Action::kUsageError;
    }
    return result_;
  }

 private:
  // Only the first fault is told: the ones after it are often its consequences.
  void Fault(std::string what) {
    if (result_.error.empty()) result_.error = std::move(what);
  }

  // The first of --help and --version is the one answered.
  void Answer(ProgramOptions::Action action) {
    if (answer_ == ProgramOptions::Action::kRun) answer_ = action;
  }

  void Operand(const std::string& argument, bool after_double_dash) {
    if (design_seen_) {
      Fault("more than one design file: '" + result_.design + "' and '" + argument + "'");
      return;
    }
    design_seen_ = true;
    result_.design = argument;
    // The library reads options too; a design it would take for one needs the "--" before it.
    if (after_double_dash && argument.size() > 1 && argument[0] == '-') {
      result_.library_arguments.push_back("--");
    }
    result_.library_arguments.push_back(argument);
  }

  void LongOption(const std::string& argument) {
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    for (const ValueOption& option : kValueOptions) {
      if (name != option.name) continue;
      if (has_value) {
        Value(name, option.target, argument.substr(equals + 1));
      } else {
        ValueFromNext(name, option.target);
      }
      return;
    }
    using Action = ProgramOptions::Action;
    bool* flag = nullptr;
    Action answer = Action::kRun;
    if (name == "--help") answer = Action::kHelp;
    if (name == "--version") answer = Action::kVersion;
    if (run_options_ && name == "--sort-nets") flag = &result_.sort_nets;
    if (run_options_ && name == "--omit-grid-array-pins") flag = &result_.omit_grid_array_pins;
    if (answer == Action::kRun && flag == nullptr) {
      Fault("unknown option '" + argument + "'");
    } else if (has_value) {
      Fault("option '" + name + "' takes no value");
    } else if (flag != nullptr) {
      *flag = true;
    } else {
      Answer(answer);
    }
  }

  void ShortOption(const std::string& argument) {
    if (argument == "-h") {
      Answer(ProgramOptions::Action::kHelp);
    } else if (argument == "-V") {
      Answer(ProgramOptions::Action::kVersion);
    } else if (argument[1] == 'o') {
      // The value may follow the letter at once, as getopt takes it: -oboard.wir.
      if (argument.size() > 2) {
        Value("-o", Target::kOutput, argument.substr(2));
      } else {
        ValueFromNext("-o", Target::kOutput);
      }
    } else {
      Fault("unknown option '" + argument + "'");
    }
  }

  void ValueFromNext(const std::string& name, Target target) {
    if (target == Target::kOutput) result_.output_given = true;
    if (next_ == arguments_.size()) {
      Fault("option '" + name + "' needs a file name");
      return;
    }
    Value(name, target, arguments_[next_++]);
  }

  // An empty name names no file: the library could only fail on it, after the questions.
  void Value(const std::string& name, Target target, const std::string& value) {
    if (target == Target::kOutput) result_.output_given = true;
    if (value.empty()) {
      Fault("option '" + name + "' needs a file name");
      return;
    }
    // "-" is standard output for -o alone: the session log goes to standard error already,
    // and a project list is a file that is read as well as written. A file of that name is
    // still named as ./-.
    if (value == kStandardStream && target != Target::kOutput) {
      Fault("option '" + name + "' needs a file name, not '-' (./- names a file so called)");
      return;
    }
    switch (target) {
      case Target::kOutput:
        result_.output = value;  // the last one given counts, as with the library's options
        break;
      case Target::kLog:
        result_.library_arguments.insert(result_.library_arguments.end(), {"--log", value});
        break;
      case Target::kProject:
        project_named_ = true;
        result_.library_arguments.insert(result_.library_arguments.end(), {"--project", value});
        break;
    }
  }

  const std::vector<std::string>& arguments_;
  const bool run_options_;
  size_t next_ = 0;
  bool design_seen_ = false;
  bool project_named_ = false;
  ProgramOptions::Action answer_ = ProgramOptions::Action::kRun;
  ProgramOptions result_;
};

}  // namespace

ProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments, bool run_options) {
  return Reader(arguments, run_options).Read();
}

std::string CheckDesignFile(const std::string& design) {
  if (design == kStandardStream) {
    const std::string lead = "(standard input): cannot read: ";
    platform::FileKind kind {};
    if (!platform::KindOfStandardInput(kind)) return lead + platform::LastFailure();
    if (kind == platform::FileKind::kDirectory) return lead + std::strerror(EISDIR);
    // A netlist is not typed in; a run waiting for one on the terminal would look hung.
    if (platform::IsTerminal(platform::StandardStream::kInput)) {
      return lead + "it is a terminal; give the netlist through a pipe or a '<'";
    }
    return {};
  }
  const std::string lead = design + ": cannot read: ";
  platform::FileKind kind {};
  if (!platform::KindOf(design, kind)) return lead + platform::LastFailure();
  // A folder is what the library's read would refuse. A pipe (a FIFO, <(...), /dev/stdin) is
  // read by the library once from its start, so it is not opened here: that would wait for a
  // writer or take what the library was to read. A device is refused.
  if (kind == platform::FileKind::kDirectory) return lead + std::strerror(EISDIR);
  if (kind == platform::FileKind::kPipe) return {};
  if (kind != platform::FileKind::kRegular) return lead + "it is not a regular file or a pipe";
  const int fd = platform::OpenToRead(design);
  if (fd < 0) return lead + platform::LastFailure();
  platform::CloseFile(fd);
  return {};
}

bool DesignIsStandardInput(const std::string& design) {
  if (design == kStandardStream) return true;
  return platform::NamesStandardInput(design);
}
