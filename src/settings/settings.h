#pragma once

#include <string>
#include <string_view>

#include "dxf/line_reader.h"
#include "facetor/facetor.h"

namespace facetor {

/// The first line of a new settings file, and the text whose presence sets headerSeen.
inline constexpr std::string_view kSettingsHeader =
    "#facetor.cfg4facetor.exe DXF 3DFACE to X3D converter (Don't remove this header).";

/// The content of a new settings file, line by line (each line is written with CR LF).
std::string_view defaultSettingsLine(std::size_t index);
inline constexpr std::size_t kDefaultSettingsLines = 31;

/// The settings file of an executable: its path up to the last "." followed by "cfg"
/// ("facetor.exe" gives "facetor.cfg"), or "cfg" when the path holds no ".".
std::string settingsPathFor(std::string_view executablePath);

/// Opens the settings file at `path` into `file` for reading, creating it with the default
/// content when nothing bears that name. An existing file is never emptied: one that is no
/// regular file (a directory, a pipe, a dangling link) or that cannot be read is left alone.
/// False when the file can be neither read nor created.
bool openSettings(const std::string& path, LineReader& file);

/// The markers of the lines before the section, which choose the reader and the palette.
inline constexpr std::string_view kReadAnyLayoutMarker = "READ_ANY_LAYOUT";
inline constexpr std::string_view kAciPaletteMarker = "ACI_PALETTE";

/// Looks for the markers in the lines of the open settings file before its section (no header
/// needed) and sets readAnyLayout and aciPalette of `settings` where they are found; the file is
/// then read again from its first line. Without an open file nothing changes.
void readSettingsMarkers(LineReader& file, Settings& settings);

/// Reads the switches, the header and the material pairs from the open settings file, and
/// closes it; the markers before the section are read too. Without an open file: no settings file, the switches at their start values. Material pairs are kept for the colors 0 to 255; a later pair for a color
/// replaces an earlier one.
Settings readSettings(LineReader& file);

}  // namespace facetor
