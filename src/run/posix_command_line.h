#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/posix_platform.h"
#include "run/run_conversion.h"

namespace facetor {

/// What the POSIX program was asked to do by its arguments (without the program name).
struct PosixCommandLine {
  enum class Action { Convert, Help, Version, Unusable };
  Action action = Action::Convert;
  Interface interface = Interface::Automatic;
  /// --layout, --palette and --scene, which win over the settings file.
  ReaderChoice choice;
  /// The drawing: the first argument that is not an option; further arguments are ignored.
  std::string_view drawing;
  /// Why the arguments are unusable, for Action::Unusable.
  std::string problem;
};

/// Options come before the drawing: "-h"/"--help", "--version", "--ui=gui", "--ui=console",
/// "--layout=any", "--layout=fixed", "--palette=aci", "--palette=builtin", "--scene=as-drawn",
/// "--scene=classic", and "--", after which the next argument is the drawing whatever it looks
/// like. Help and version end the reading of options at once.
PosixCommandLine parsePosixCommandLine(std::span<const char* const> arguments);

}  // namespace facetor
