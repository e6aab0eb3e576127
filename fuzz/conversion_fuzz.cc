// A whole conversion through the recording fake platform. The input holds the drawing and,
// after the first separator line, the settings file; without a separator the run creates the
// default settings file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fake_platform.h"
#include "run/conversion.h"
#include "run/run_conversion.h"
#include "scratch_dir.h"

namespace {

using facetor::IconKind;
using facetor::fuzzing::readBytes;
using facetor::fuzzing::ScratchDir;
using facetor::fuzzing::writeBytes;
using facetor::testing::FakePlatform;

constexpr std::string_view kSeparator = "\n#facetor-settings#\n";
constexpr std::string_view kDocumentEnd = "</X3D>\r\n<!-- ";
constexpr std::string_view kSummaryEnd = " polygons. -->\r\n";

// A conversion of the drawing at `path` in `scene` with an index of the faces of at most
// `budget` bytes (0: every pass reads the whole drawing), as text that tells every part of its
// outcome.
std::string convertWithIndex(const std::string& path, std::size_t budget, facetor::Scene scene) {
  facetor::Conversion conversion;
  conversion.setIndexBudget(budget);
  facetor::Result opened = conversion.open(path, facetor::Reader::FixedLayout, scene);
  std::string outcome = std::to_string(static_cast<int>(opened.failure)) + " " +
                        std::to_string(opened.number) + " " + std::to_string(opened.line);
  if (!opened) return outcome;
  conversion.prepareMaterials(1, {});
  facetor::StringSink sink;
  facetor::ConversionOptions options;
  options.scene = scene;
  facetor::ConversionResult written = conversion.write(sink, options);
  return outcome + " " + std::to_string(static_cast<int>(written.failure)) + " " +
         std::to_string(written.number) + " " + std::to_string(written.line) + " " +
         std::to_string(written.linesParsed) + " " + std::to_string(written.triangles) + "\n" +
         sink.text;
}

// The drawing converted by `reader` from its file or from its bytes in memory, as text that
// tells every part of the outcome.
std::string convertWith(facetor::Reader reader, facetor::Scene scene, const std::string& path,
                        std::optional<std::string_view> bytes) {
  facetor::ConversionOptions options;
  options.reader = reader;
  options.scene = scene;
  facetor::StringSink sink;
  const facetor::ConversionResult result =
      bytes ? facetor::convertDrawing(*bytes, path, sink, options)
            : facetor::convertDrawing(path, sink, options);
  return std::to_string(static_cast<int>(result.failure)) + " " + std::to_string(result.number) +
         " " + std::to_string(result.line) + " " + std::to_string(result.byteOffset) + " " +
         std::to_string(result.linesParsed) + " " + std::to_string(result.triangles) + "\n" +
         sink.text;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::set<std::string> filesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = bytes.find(kSeparator);
  const std::string_view drawing = bytes.substr(0, separator);
  const ScratchDir& dir = ScratchDir::get();
  dir.clear();
  const std::string dxfPath = dir.file("in.dxf");
  const std::string settingsPath = dir.file("facetor.cfg");
  writeBytes(dxfPath, drawing);
  std::string settings;
  if (separator != std::string_view::npos) {
    settings = bytes.substr(separator + kSeparator.size());
    writeBytes(settingsPath, settings);
  }

  FakePlatform platform;
  platform.modulePath = dir.file("facetor.exe");
  const int status = facetor::runConversion(platform, dxfPath);

  // Exactly one message: the completion report, or the failure.
  FACETOR_FUZZ_CHECK(status == 0 || status == -1);
  FACETOR_FUZZ_CHECK(platform.boxes.size() == 1);
  FACETOR_FUZZ_CHECK(platform.boxes[0].icon ==
                     (status == 0 ? IconKind::Information : IconKind::Error));
  FACETOR_FUZZ_CHECK(platform.prompts.empty());

  // The drawing and an existing settings file are only read; nothing else appears but the
  // document (also a failed one, when the failure came while it was written) and, after a
  // run that converted, the page beside it where the settings file may ask for one.
  FACETOR_FUZZ_CHECK(readBytes(dxfPath) == drawing);
  if (separator != std::string_view::npos) FACETOR_FUZZ_CHECK(readBytes(settingsPath) == settings);
  std::set<std::string> names = filesIn(dir.path());
  names.erase("in.x3d");
  if (status == 0 && settings.find("HTML_PAGE") != std::string::npos) names.erase("in.html");
  FACETOR_FUZZ_CHECK((names == std::set<std::string>{"in.dxf", "facetor.cfg"}));

  // Through the survey's index of the faces (and in the scene as drawn the corners the survey
  // keeps) the passes find what they find in the whole drawing. The scene of each input is
  // chosen by its size, so that the other checks keep their share of the time.
  const facetor::Scene scene = size % 4 < 2 ? facetor::Scene::Classic : facetor::Scene::AsDrawn;
  FACETOR_FUZZ_CHECK(convertWithIndex(dxfPath, facetor::FaceIndex::kDefaultBudget, scene) ==
                     convertWithIndex(dxfPath, 0, scene));

  // The drawing's bytes in memory convert as its file does, with either reader (the one of
  // each input by its size too).
  const facetor::Reader reader =
      size % 2 == 0 ? facetor::Reader::FixedLayout : facetor::Reader::AnyLayout;
  FACETOR_FUZZ_CHECK(convertWith(reader, scene, dxfPath, std::nullopt) ==
                     convertWith(reader, scene, dxfPath, drawing));

  if (status == 0) {
    const std::string document = readBytes(dir.file("in.x3d"));
    FACETOR_FUZZ_CHECK(document.find(kDocumentEnd) != std::string::npos);
    FACETOR_FUZZ_CHECK(endsWith(document, kSummaryEnd));
  }
  return 0;
}
