/*
 * Turns the program's arguments into a PosixCommandLine in one pass from left to right. Each
 * argument is taken as a drawing, as the end of options, as help or version, or is offered first
 * to readOutput and then to readTwoWay, which fill in the command or refuse it. Any action other
 * than Convert stops the loop, so the first such argument decides. The drawings and the output are
 * views into the argument strings, which must outlive the result.
 */
#include "run/posix_command_line.h"

#include <array>

namespace facetor {
namespace {

using Action = PosixCommandLine::Action;

/// An option that takes one of two named values, "--name=value".
struct TwoWayOption {
  std::string_view name;  // "--ui"
  std::string_view what;  // how its messages call it
  std::array<std::string_view, 2> values;
  // Gets true for values[0] and false for values[1], so the order of the two values in a row must
  // match the lambda beside it.
  void (*choose)(PosixCommandLine& command, bool first);
};

// Parsing and error messages both work from these rows. The lambdas capture nothing, which lets
// them convert to plain function pointers in a constexpr table.
constexpr TwoWayOption kTwoWayOptions[] = {
    {"--ui",
     "interface",
     {"gui", "console"},
     [](PosixCommandLine& c, bool first) {
       c.interface = first ? Interface::Dialogs : Interface::Console;
     }},
    {"--layout",
     "layout",
     {"any", "fixed"},
     [](PosixCommandLine& c, bool first) {
       c.choice.reader = first ? Reader::AnyLayout : Reader::FixedLayout;
     }},
    {"--palette",
     "palette",
     {"aci", "builtin"},
     [](PosixCommandLine& c, bool first) {
       c.choice.palette = first ? Palette::StandardIndex : Palette::Builtin;
     }},
    {"--scene",
     "scene",
     {"as-drawn", "classic"},
     [](PosixCommandLine& c, bool first) {
       c.choice.scene = first ? Scene::AsDrawn : Scene::Classic;
     }},
    {"--page",
     "page",
     {"yes", "no"},
     [](PosixCommandLine& c, bool first) { c.choice.page = first; }},
};

void refuse(PosixCommandLine& command, std::string problem) {
  command.action = Action::Unusable;
  command.problem = std::move(problem);
}

// "--name=value" or "--name" for one of the two-way options; false when `argument` is none.
bool readTwoWay(PosixCommandLine& command, std::string_view argument) {
  std::string_view name = argument.substr(0, argument.find('='));
  for (const TwoWayOption& option : kTwoWayOptions) {
    if (name != option.name) continue;
    // "--ui=gui" has its name in the first 4 characters and its value from position 5. A bare
    // "--ui" has no position 5 and substr would throw, so min stops at 4 and gives an empty value,
    // which is then refused as unknown.
    std::string_view value = argument.substr(std::min(argument.size(), name.size() + 1));
    if (value == option.values[0] || value == option.values[1]) {
      option.choose(command, value == option.values[0]);
    } else {
      std::string choices = std::string(name) + "=" + std::string(option.values[0]) + " or " +
                            std::string(name) + "=" + std::string(option.values[1]);
      refuse(command, "unknown " + std::string(option.what) + " \"" + std::string(value) + "\" (" +
                          choices + ")");
    }
    // Also true after a refusal: the option was recognized, and the caller must not replace the
    // message with "unknown option".
    return true;
  }
  return false;
}

// The output option in any of its spellings, taking the next argument as its value where it
// has none of its own; false when `arguments[i]` is no output option.
bool readOutput(PosixCommandLine& command, std::span<const char* const> arguments, std::size_t& i) {
  std::string_view argument = arguments[i];
  std::optional<std::string_view> value;
  if (argument == "-o" || argument == "--output") {
    // Advancing the caller's index keeps the loop from reading the value again as a drawing. The
    // next argument is taken whatever it looks like, even with a leading "-"; when there is none,
    // value stays unset and is refused below.
    if (i + 1 < arguments.size()) value = arguments[++i];
  } else if (argument.starts_with("--output=")) {
    value = argument.substr(9);
  } else if (argument.starts_with("-o")) {
    value = argument.substr(2);
  } else {
    return false;
  }
  if (!value || value->empty()) {
    refuse(command,
           "option " + std::string(argument.substr(0, argument.find('='))) + " needs a path");
  } else if (*value == "-") {
    refuse(command, "documents cannot go to standard output (-o -)");
  } else {
    // Overwrites an earlier value, which is how a later option wins.
    command.output = value;
  }
  return true;
}

}  // namespace

PosixCommandLine parsePosixCommandLine(std::span<const char* const> arguments) {
  PosixCommandLine command;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size() && command.action == Action::Convert; ++i) {
    std::string_view argument = arguments[i];
    // The size test lets "-" and an empty argument through as drawings, and also makes reading
    // argument[0] valid.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      command.drawings.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help") {
      command.action = Action::Help;
    } else if (argument == "--version") {
      // readOutput goes first and may move i; argument was fetched before that, so readTwoWay and
      // the message still see the option itself. An argument neither of them knows is refused.
      command.action = Action::Version;
    } else if (!readOutput(command, arguments, i) && !readTwoWay(command, argument)) {
      refuse(command, "unknown option \"" + std::string(argument) + "\"");
    }
  }
  return command;
}

}  // namespace facetor
