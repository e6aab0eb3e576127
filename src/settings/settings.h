#pragma once

#include <string>
#include <string_view>

#include "dxf/line_reader.h"
#include "facetor/facetor.h"

namespace facetor {

/// What the program's settings file says: the scale box and rotation switches, the material
/// texts and the markers that choose the reader and the palette, and whether a file was read at
/// all and carried the settings header; without that header the switches are not heeded.
struct SettingsFile {
  bool available = false;   // a settings file was read
  bool headerSeen = false;  // it carried the settings header
  bool scaleBoxOn = true;   // the switch as written, heeded only with the header
  bool rotationOn = true;   // the switch as written, heeded only with the header
  MaterialOverrides materials;
  /// A line holding READ_ANY_LAYOUT before the section: the drawing is read by the reader of
  /// any layout (text or binary; layers, blocks, meshes) instead of the fixed 3DFACE layout.
  bool readAnyLayout = false;
  /// A line holding ACI_PALETTE before the section: colors 1 to 255 that no material pair names
  /// get their color of the standard index palette instead of the built-in or random material.
  bool aciPalette = false;
  /// A line holding AS_DRAWN before the section: the scene as drawn instead of the classic one.
  bool asDrawn = false;
  /// A line holding HTML_PAGE before the section: an HTML page that shows the scene is written
  /// beside each document.
  bool htmlPage = false;
};

/// The options of a conversion as `settings` gives them: its reader, palette and materials;
/// the scale box and the rotation unless the header is there and the switch turns them off;
/// and, when a file was read, its record for the document's debug bits.
ConversionOptions conversionOptions(const SettingsFile& settings);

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

/// The markers of the lines before the section, which choose the reader, the palette, the scene
/// and the page.
inline constexpr std::string_view kReadAnyLayoutMarker = "READ_ANY_LAYOUT";
inline constexpr std::string_view kAciPaletteMarker = "ACI_PALETTE";
inline constexpr std::string_view kAsDrawnMarker = "AS_DRAWN";
inline constexpr std::string_view kHtmlPageMarker = "HTML_PAGE";

/// Looks for the markers in the lines of the open settings file before its section (no header
/// needed) and sets readAnyLayout, aciPalette, asDrawn and htmlPage of `settings` where they are found; the file is
/// then read again from its first line. Without an open file nothing changes.
void readSettingsMarkers(LineReader& file, SettingsFile& settings);

/// Reads the switches, the header and the material pairs from the open settings file, and
/// closes it; the markers before the section are read too. Without an open file: no settings
/// file, the switches at their start values. Material pairs are kept for the colors 0 to 255; a
/// later pair for a color replaces an earlier one.
SettingsFile readSettings(LineReader& file);

}  // namespace facetor
