#pragma once

#include <string>

namespace facetor {

/// What `--help` says of the settings file at `path` without creating it: where it lies,
/// where a link leads, and what its markers switch on, as lines indented by two blanks.
std::string describeSettingsFile(const std::string& path);

/// The whole `--help` text, with the settings file the program reads at `settingsPath`.
std::string helpText(const std::string& settingsPath);

}  // namespace facetor
