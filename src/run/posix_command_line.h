#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix_platform.h"
#include "run/run_conversion.h"

namespace facetor {

/// What the POSIX program was asked to do by its arguments (without the program name).
struct PosixCommandLine {
  enum class Action { Convert, Help, Version, Unusable };
  Action action = Action::Convert;
  Interface interface = Interface::Automatic;
  /// --layout, --palette, --scene and --page, which win over the settings file.
  ReaderChoice choice;
  /// The drawings, in the order given: every argument that is not an option.
  std::vector<std::string_view> drawings;
  /// The value of -o / --output: a document's path or a folder for the documents.
  std::optional<std::string_view> output;
  /// Why the arguments are unusable, for Action::Unusable.
  std::string problem;
};

/// Reads the arguments in order. Options may stand before, between and after the drawings:
/// "-h"/"--help", "--version", "--ui=gui|console", "--layout=any|fixed",
/// "--palette=aci|builtin", "--scene=as-drawn|classic", "--page=yes|no", and "-o PATH", "-oPATH",
/// "--output=PATH" or "--output PATH" (a later one wins). After "--" every argument is a
/// drawing; "-" alone is a drawing too. Any other argument that starts with "-" is an unknown
/// option. The first of help, version and an unusable argument ends the reading.
PosixCommandLine parsePosixCommandLine(std::span<const char* const> arguments);

}  // namespace facetor
