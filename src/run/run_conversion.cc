#include "run/run_conversion.h"

#include <cstdint>
#include <string>

#include "dxf/line_reader.h"
#include "run/conversion.h"
#include "run/failure_notes.h"
#include "run/paths.h"
#include "run/prompts.h"
#include "run/report.h"
#include "settings/settings.h"
#include "x3d/document_file.h"

namespace facetor {

int saveDocument(Platform& platform, Conversion& conversion, const ConversionOptions& options,
                 const std::string& dxfPath, const std::string& x3dPath) {
  // Replacing the output would destroy the drawing when it is the drawing itself.
  if (sameFile(dxfPath, x3dPath)) {
    showReport(platform, IconKind::Error, msg::kCantWriteX3d, msg::kOutputIsInput, 0, x3dPath, "",
               0);
    return -1;
  }
  DocumentFile output;
  if (!output.open(x3dPath)) {
    showReport(platform, IconKind::Error, msg::kCantWriteX3d, msg::kWriteProtected, 0, x3dPath, "",
               0, outputNotes(platform, output.error()));
    return -1;
  }
  ConversionOptions clocked = options;
  clocked.localTime = [&platform] { return platform.localTime(); };
  ConversionResult written = conversion.write(output, clocked);
  if (written && !output.commit()) written.failure = Failure::WriteFailed;
  if (written.failure == Failure::WriteFailed) written.system = output.error();
  if (!written) {
    output.discard();
    reportFailure(platform, written, dxfPath, x3dPath,
                  failureNotes(platform, written, conversion, dxfPath, options.reader));
    return -1;
  }

  // The document is complete on disk while the report is on screen.
  showReport(platform, IconKind::Information, msg::kCompleted, dxfPath, 0, "    \n", x3dPath, 0,
             completionNotes(conversion.contents()));
  return 0;
}

int runConversion(Platform& platform, std::string_view commandLine, const ReaderChoice& choice) {
  const std::string settingsPath = settingsPathFor(platform.executablePath());
  LineReader settingsFile(LineReader::kWholeLines);
  if (!openSettings(settingsPath, settingsFile)) {
    showReport(platform, IconKind::Warning, msg::kSettingsUnavailable, settingsPath, 0, "", "", 0);
  }
  // The reader is chosen before the drawing is read.
  SettingsFile markers;
  readSettingsMarkers(settingsFile, markers);
  const ConversionOptions marked = conversionOptions(markers);
  const Reader reader = choice.reader.value_or(marked.reader);
  const Palette palette = choice.palette.value_or(marked.palette);
  const Scene scene = choice.scene.value_or(marked.scene);
  platform.setThreadLocale();

  std::string dxfPath;
  const bool inputFromDialog = commandLine.empty();
  if (!inputFromDialog) {
    dxfPath = pathFromCommandLine(commandLine);
  } else if (!askDxfPath(platform, dxfPath)) {
    return -1;
  }
  DerivedNames names = deriveNames(dxfPath, platform.caseSensitivePaths());
  dxfPath = std::move(names.dxfPath);
  std::string x3dPath = std::move(names.x3dPath);

  Conversion conversion;
  if (Result opened = conversion.open(dxfPath, reader, scene); !opened) {
    reportFailure(platform, opened, dxfPath, x3dPath,
                  failureNotes(platform, opened, conversion, dxfPath, reader));
    return -1;
  }
  // The only seeding of the run: random materials depend on the second the run started in.
  const auto seed = static_cast<std::uint32_t>(platform.calendarSeconds());
  ConversionOptions options = conversionOptions(readSettings(settingsFile));
  options.reader = reader;
  options.palette = palette;
  options.scene = scene;
  options.randomSeed = seed;
  conversion.prepareMaterials(options.randomSeed, options.materials, options.palette);

  if (inputFromDialog && !askX3dPath(platform, x3dPath)) return -1;
  return saveDocument(platform, conversion, options, dxfPath, x3dPath);
}

}  // namespace facetor
