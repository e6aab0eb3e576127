/*
 * Builds the text that --help prints: the fixed usage, then a report on the settings file as it is
 * on disk at that moment. describeSettingsFile looks at the path twice, once at the link itself
 * and once at what it leads to, then reads the file with the settings reader and lists the markers
 * that are on. A file that is absent or cannot be read gives an explanation in place of the list,
 * so the help text is complete either way.
 */
#include "run/posix_help.h"

#include <filesystem>
#include <system_error>

#include "dxf/line_reader.h"
#include "settings/settings.h"

namespace facetor {
namespace {

namespace fs = std::filesystem;

// Plain text with nothing filled in: option names, values, defaults and the page's size limit are
// written out by hand, so a change to the options' table in the command line parser or to the
// limit has to be repeated here. The text ends with a line feed, which helpText relies on to set a
// blank line before the settings part.
constexpr std::string_view kUsage =
    "Usage: facetor [OPTION]... [--] [DRAWING]...\n"
    "Converts the 3DFACE entities of each DXF file DRAWING into an X3D scene written beside\n"
    "it under the same name with the extension .x3d (DRAWING may omit .dxf). The drawings\n"
    "are converted one after the other, each with its own random materials.\n"
    "Without DRAWING, the input and then the output file are asked for.\n"
    "\n"
    "  -o PATH, --output=PATH  with one drawing, the document's path (.x3d is added to a\n"
    "                  name without extension); with several drawings, or when PATH is a\n"
    "                  folder or ends in /, the folder the documents go to; without a\n"
    "                  drawing, the answer to the Save prompt. -oPATH and --output PATH\n"
    "                  work too.\n"
    "\n"
    "Messages and prompts are dialogs on a desktop when standard input is not a terminal,\n"
    "and go through the terminal otherwise. Each drawing gives one message; after several\n"
    "drawings a last line (one summary box) counts them and names those that failed. A\n"
    "conversion that takes more than a second shows its progress (in the terminal only\n"
    "when standard error is one).\n"
    "  --ui=gui      dialogs (the terminal when no display can be opened)\n"
    "  --ui=console  the terminal: messages on standard error and output, prompts read\n"
    "                from standard input\n"
    "\n"
    "  --layout=any  read the drawing in any layout: text or binary DXF of every version,\n"
    "                entities in any order, layer colors, blocks, polyface and polygon\n"
    "                meshes (the settings file's READ_ANY_LAYOUT line does the same)\n"
    "  --layout=fixed  read only the fixed 3DFACE layout (the default without that line)\n"
    "  --palette=aci   give colors 1 to 255 without a material in the settings file the\n"
    "                  standard index palette's color (the ACI_PALETTE line does the same)\n"
    "  --palette=builtin  the built-in and random materials (the default without that line)\n"
    "  --scene=as-drawn  the drawing as drawn: not mirrored, centred, framed whole by the\n"
    "                  scale box and by Front, corner and Top viewpoints (the settings\n"
    "                  file's AS_DRAWN line does the same)\n"
    "  --scene=classic   the classic scene: mirrored, the box sized by the largest z\n"
    "                  (the default without that line)\n"
    "All three are recommended for drawings from today's CAD programs.\n"
    "  --page=yes    also write DRAWING.html beside each document: one file that shows the\n"
    "                scene in any web browser, offline and without a server (the settings\n"
    "                file's HTML_PAGE line does the same); none for a document over\n"
    "                100000000 bytes\n"
    "  --page=no     no page (the default without that line)\n"
    "These options win over the settings file.\n"
    "\n"
    "  -h, --help    show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when every drawing converted, 255 after a failure or a cancelled prompt,\n"
    "2 for an unknown option or value, a missing or unusable output, or two drawings that\n"
    "would write one document.\n";

// The markers the settings file's lines before its section hold, as --help lists them.
std::string switchedOn(const SettingsFile& settings) {
  // Markers that are on add one line each, in a fixed order whatever their order in the file. With
  // none on, the text is still empty at the end and one line naming the defaults takes its place,
  // so the result is never empty.
  std::string lines;
  if (settings.readAnyLayout) lines += "  READ_ANY_LAYOUT: the reader of any layout\n";
  if (settings.aciPalette) lines += "  ACI_PALETTE: the standard index palette\n";
  if (settings.asDrawn) lines += "  AS_DRAWN: the scene as drawn\n";
  if (settings.htmlPage) lines += "  HTML_PAGE: an HTML page beside each document\n";
  if (lines.empty()) {
    lines = "  no markers: the fixed layout, the built-in materials and the classic scene\n";
  }
  return lines;
}

}  // namespace

std::string describeSettingsFile(const std::string& path) {
  std::string text = "  " + path;
  std::error_code error;
  // symlink_status looks at the link without following it. A link whose target is gone therefore
  // still counts as existing, which the test further down needs.
  const fs::file_status link = fs::symlink_status(path, error);
  if (fs::is_symlink(link)) {
    // Shows the target as the link stores it, which may be a relative path. If it cannot be read,
    // the error code is set instead of an exception thrown, and the path stands without an arrow.
    fs::path target = fs::read_symlink(path, error);
    if (!error) text += " -> " + target.string();
  }
  text += '\n';
  // This call does follow links, so it describes the file that would be read.
  const fs::file_status status = fs::status(path, error);
  // Tests the link's status and not the target's: a link to a missing file is not called absent
  // but goes on to the next test, where its target is no regular file and it is reported as
  // unreadable.
  if (!fs::exists(link)) {
    return text +
           "  does not exist yet: the first conversion creates it with the default\n"
           "  content, which switches on no marker\n";
  }
  LineReader file(LineReader::kWholeLines);
  // The kind of file is checked first, so a folder or a pipe under this name is not opened at all.
  if (!fs::is_regular_file(status) || !file.open(path)) {
    return text + "  cannot be read: conversions use the built-in settings\n";
  }
  // The file is parsed by readSettings and not searched for marker names here, so the list shows
  // the flags that function sets.
  SettingsFile settings = readSettings(file);
  return text + switchedOn(settings);
}

std::string helpText(const std::string& settingsPath) {
  // The usage is a string_view, which has no + with a literal in this form, so it is copied into a
  // string first. The added text starts with a line feed to part it from the usage.
  return std::string(kUsage) +
         "\nThe settings file, named like the program with the extension .cfg beside it, and\n"
         "what its markers switch on:\n" +
         describeSettingsFile(settingsPath);
}

}  // namespace facetor
