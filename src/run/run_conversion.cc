#include "run/run_conversion.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "dxf/line_reader.h"
#include "run/completion.h"
#include "run/conversion.h"
#include "run/failure_notes.h"
#include "run/output_paths.h"
#include "run/page_output.h"
#include "run/paths.h"
#include "run/progress_display.h"
#include "run/prompts.h"
#include "run/report.h"
#include "run/run_summary.h"
#include "settings/settings.h"
#include "x3d/document_file.h"

namespace facetor {
namespace {

// Counts the bytes on their way into a sink.
class CountedSink : public ByteSink {
 public:
  explicit CountedSink(ByteSink& sink) : sink_(sink) {}
  bool write(const char* data, std::size_t size) override {
    bytes_ += static_cast<std::int64_t>(size);
    return sink_.write(data, size);
  }
  std::int64_t bytes() const { return bytes_; }

 private:
  ByteSink& sink_;
  std::int64_t bytes_ = 0;
};

}  // namespace

int saveDocument(Platform& platform, Conversion& conversion, const ConversionOptions& options,
                 const std::string& dxfPath, const std::string& x3dPath,
                 std::int64_t startedMilliseconds, const PageRequest& page) {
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
  clocked.measureBox = clocked.measureBox || page.write;
  CountedSink counted(output);
  ConversionResult written = conversion.write(counted, clocked);
  if (written && !output.commit()) written.failure = Failure::WriteFailed;
  if (written.failure == Failure::WriteFailed) written.system = output.error();
  if (!written) {
    output.discard();
    reportFailure(platform, written, dxfPath, x3dPath,
                  failureNotes(platform, written, conversion, dxfPath, options.reader));
    return -1;
  }

  // The page follows its complete document; without a page the document stands all the same.
  std::string pageNote;
  if (page.write) {
    PageFacts facts{std::filesystem::path(dxfPath).filename().string(), written.triangles,
                    static_cast<std::int64_t>(conversion.colors().size()), written.box};
    pageNote = savePage(platform, facts, x3dPath, counted.bytes(), page.documentLimit);
  }
  // The document is complete on disk while the report is on screen.
  showCompletion(
      platform, dxfPath, x3dPath,
      completedCounts(platform, written, conversion.colors().size(), startedMilliseconds),
      completionNotes(conversion.contents()) + pageNote);
  return 0;
}

namespace {

// What every drawing of a run is converted with.
struct RunSettings {
  ConversionOptions options;
  PageRequest page;
};

// The settings of the run, read once: the settings file's, with the command line's choices
// winning over its markers. A settings file that can be neither read nor created is warned of.
RunSettings readRunSettings(Platform& platform, const ReaderChoice& choice) {
  const std::string settingsPath = settingsPathFor(platform.executablePath());
  LineReader settingsFile(LineReader::kWholeLines);
  if (!openSettings(settingsPath, settingsFile)) {
    showReport(platform, IconKind::Warning, msg::kSettingsUnavailable, settingsPath, 0, "", "", 0);
  }
  const SettingsFile file = readSettings(settingsFile);
  RunSettings settings{conversionOptions(file), {}};
  ConversionOptions& options = settings.options;
  options.reader = choice.reader.value_or(options.reader);
  options.palette = choice.palette.value_or(options.palette);
  options.scene = choice.scene.value_or(options.scene);
  settings.page.write = choice.page.value_or(file.htmlPage);
  return settings;
}

// One drawing's conversion, as a run with it alone goes: its own random materials, its
// progress and its one message. `askOutput`: the Save prompt asks for the document's path
// once the drawing has been read.
int convertOne(Platform& platform, const RunSettings& run, DerivedNames names, bool askOutput) {
  const ConversionOptions& settings = run.options;
  ProgressDisplay progress(platform, names.dxfPath);
  Conversion conversion;
  Result opened =
      conversion.open(names.dxfPath, settings.reader, settings.scene, progress.callback());
  progress.end();
  if (!opened) {
    reportFailure(platform, opened, names.dxfPath, names.x3dPath,
                  failureNotes(platform, opened, conversion, names.dxfPath, settings.reader));
    return -1;
  }
  // The only seeding of a drawing: its random materials depend on the second it started in.
  ConversionOptions options = settings;
  options.randomSeed = static_cast<std::uint32_t>(platform.calendarSeconds());
  conversion.prepareMaterials(options.randomSeed, options.materials, options.palette);

  if (askOutput) {
    if (!askX3dPath(platform, names.x3dPath)) return -1;
    progress.restart();
  }
  options.progress = progress.callback();
  return saveDocument(platform, conversion, options, names.dxfPath, names.x3dPath,
                      progress.startedMilliseconds(), run.page);
}

}  // namespace

int runConversions(Platform& platform, const RunRequest& request) {
  const RunSettings settings = readRunSettings(platform, request.choice);
  platform.setThreadLocale();

  if (request.drawings.size() > 1) {
    RunSummary summary(platform);
    for (const DerivedNames& names : request.drawings) {
      summary.add(names, convertOne(summary.platform(), settings, names, false));
    }
    return summary.show();
  }
  if (request.drawings.size() == 1)
    return convertOne(platform, settings, request.drawings[0], false);

  std::string dxfPath;
  if (!askDxfPath(platform, dxfPath)) return -1;
  DerivedNames names = deriveNames(dxfPath, platform.caseSensitivePaths());
  if (request.output.empty()) return convertOne(platform, settings, std::move(names), true);
  names.x3dPath = documentPath(names, request.output, outputIsFolder(request.output, 1));
  return convertOne(platform, settings, std::move(names), false);
}

int runConversion(Platform& platform, std::string_view commandLine, const ReaderChoice& choice) {
  RunRequest request;
  request.choice = choice;
  if (!commandLine.empty()) {
    request.drawings.push_back(
        deriveNames(pathFromCommandLine(commandLine), platform.caseSensitivePaths()));
  }
  return runConversions(platform, request);
}

}  // namespace facetor
