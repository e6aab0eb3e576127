#include "run/posix_command_line.h"

namespace facetor {

PosixCommandLine parsePosixCommandLine(std::span<const char* const> arguments) {
  PosixCommandLine command;
  using Action = PosixCommandLine::Action;
  constexpr std::string_view kUi = "--ui=";
  constexpr std::string_view kLayout = "--layout=";
  constexpr std::string_view kPalette = "--palette=";
  constexpr std::string_view kScene = "--scene=";
  // One of two values of an option, each naming its choice, or the arguments are unusable.
  auto choose = [&]<typename Choice>(std::string_view argument, std::string_view option,
                                     std::string_view yes, Choice yesChoice, std::string_view no,
                                     Choice noChoice, std::string_view what,
                                     std::optional<Choice>& choice) {
    std::string_view value = argument.substr(option.size());
    if (value == yes || value == no) {
      choice = value == yes ? yesChoice : noChoice;
      return true;
    }
    command.action = Action::Unusable;
    command.problem = "unknown " + std::string(what) + " \"" + std::string(value) + "\" (" +
                      std::string(option) + std::string(yes) + " or " + std::string(option) +
                      std::string(no) + ")";
    return false;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      command.action = Action::Help;
      return command;
    }
    if (argument == "--version") {
      command.action = Action::Version;
      return command;
    }
    if (argument.starts_with(kUi)) {
      std::string_view choice = argument.substr(kUi.size());
      if (choice == "gui") {
        command.interface = Interface::Dialogs;
      } else if (choice == "console") {
        command.interface = Interface::Console;
      } else {
        command.action = Action::Unusable;
        command.problem = "unknown interface \"" + std::string(choice) +
                          "\" (--ui=gui or --ui=console)";
        return command;
      }
      continue;
    }
    if (argument.starts_with(kLayout)) {
      if (!choose(argument, kLayout, "any", Reader::AnyLayout, "fixed", Reader::FixedLayout,
                  "layout", command.choice.reader)) {
        return command;
      }
      continue;
    }
    if (argument.starts_with(kPalette)) {
      if (!choose(argument, kPalette, "aci", Palette::StandardIndex, "builtin", Palette::Builtin,
                  "palette", command.choice.palette)) {
        return command;
      }
      continue;
    }
    if (argument.starts_with(kScene)) {
      if (!choose(argument, kScene, "as-drawn", Scene::AsDrawn, "classic", Scene::Classic,
                  "scene", command.choice.scene)) {
        return command;
      }
      continue;
    }
    if (argument == "--") {
      if (i + 1 < arguments.size()) command.drawing = arguments[i + 1];
      return command;
    }
    command.drawing = argument;
    return command;
  }
  return command;
}

}  // namespace facetor
