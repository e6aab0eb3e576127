#include "run/conversion.h"

#include <filesystem>
#include <system_error>

#include "dxf/fixed_layout_faces.h"
#include "dxf/held_triangles.h"
#include "dxf/survey.h"
#include "materials/aci_palette.h"
#include "materials/pseudo_random.h"
#include "platform/file_errors.h"
#include "platform/native_path.h"
#include "x3d/document.h"

namespace facetor {
namespace {

// What the corners kept by the survey may take beside the index: those of a drawing of some
// 130 MB, which is then read once.
constexpr std::size_t kCornerBudget = std::size_t{32} << 20;
// What the faces read in each sweep through a larger drawing may take, beside an index that
// may have grown to its own budget.
constexpr std::size_t kSweepBudget = std::size_t{16} << 20;

Result cantOpen(const std::string& dxfPath) {
  Result result{Failure::CantOpenDxf, 0, 0};
  result.system = whyUnreadable(dxfPath);
  return result;
}

}  // namespace

Result Conversion::open(const std::string& dxfPath, Reader reader, Scene scene,
                        const std::function<void(const Progress&)>& progress) {
  dxfPath_ = dxfPath;
  std::error_code error;
  std::unique_ptr<FileSource> file;
  if (std::filesystem::is_regular_file(nativePath(dxfPath), error)) {
    file = FileSource::open(dxfPath);
  }
  if (file == nullptr) return cantOpen(dxfPath);
  std::unique_ptr<ByteSource> source = counted(std::move(file), progress);
  if (reader == Reader::AnyLayout) return readWhole(std::move(source), scene);
  dxf_.open(std::move(source));
  return survey(scene);
}

std::unique_ptr<ByteSource> Conversion::counted(
    std::unique_ptr<ByteSource> source, const std::function<void(const Progress&)>& progress) {
  readCount_.reset();
  if (!progress) return source;
  readCount_ = std::make_shared<ReadCount>();
  std::optional<SourceStamp> stamp = source->stamp();
  readCount_->total = stamp ? stamp->size : 0;
  readCount_->report = [progress](std::int64_t bytes, std::int64_t total) {
    Progress now;
    now.bytesRead = bytes;
    now.bytesTotal = total;
    progress(now);
  };
  return std::make_unique<CountingSource>(std::move(source), readCount_);
}

Result Conversion::open(std::unique_ptr<ByteSource> source, const std::string& dxfPath,
                        Reader reader, Scene scene,
                        const std::function<void(const Progress&)>& progress) {
  dxfPath_ = dxfPath;
  source = counted(std::move(source), progress);
  if (reader == Reader::AnyLayout) return readWhole(std::move(source), scene);
  dxf_.open(std::move(source));
  return survey(scene);
}

Result Conversion::readWhole(std::unique_ptr<ByteSource> source, Scene scene) {
  held_ = std::make_unique<TrianglesByColor>();
  held_->origin.relative = scene == Scene::AsDrawn;
  AnyLayoutResult read = readAnyLayout(std::move(source), *held_);
  heldLineCount_ = read.count;
  contents_ = std::move(read.contents);
  surveyed_ = read ? HeldTriangles::colorsOf(*held_) : std::vector<std::int32_t>();
  if (!read) held_.reset();
  return read;
}

Result Conversion::survey(Scene scene) {
  index_.clear();
  if (scene == Scene::AsDrawn) {
    // Corners are measured from an origin near the drawing, into the box that frames it.
    dxf_.measureFrom(originNear(dxf_));
  }
  // The survey keeps the faces' corners where they fit, so that the passes need not read them
  // again.
  if (index_.budget() != 0) index_.setCornerBudget(kCornerBudget);
  SurveyResult found = surveyColorsInParts(dxf_, &index_);
  if (!index_.keepsCorners() && index_.budget() != 0) index_.setCornerBudget(kSweepBudget);
  surveyed_ = std::move(found.colors);
  surveyedBox_ = found.box;
  dxf_.restart();
  return found;
}

void Conversion::prepareMaterials(std::uint32_t randomSeed, const MaterialOverrides& overrides,
                                  Palette palette) {
  PseudoRandom random;
  random.seed(randomSeed);
  colors_ = buildMaterials(surveyed_, random);
  if (palette == Palette::StandardIndex) {
    for (ColorRecord& record : colors_) {
      if (std::optional<std::string> material = paletteMaterial(record.color)) {
        record.material = std::move(*material);
      }
    }
  }
  overrideMaterials(colors_, overrides);
}

ConversionResult Conversion::write(ByteSink& out, const ConversionOptions& options) {
  // From here on the drawing's parts are read again, color by color: the colors tell the rest.
  if (readCount_ != nullptr) readCount_->reading = false;
  if (held_ != nullptr) {
    HeldTriangles faces(*held_, heldLineCount_);
    ConversionResult result = writeX3dDocument(faces, dxfPath_, colors_, options, out);
    held_.reset();
    return result;
  }
  std::vector<std::int32_t> order;
  for (const ColorRecord& record : colors_) order.push_back(record.color);
  FixedLayoutFaces faces(dxf_, index_, std::move(order), surveyedBox_);
  ConversionResult result = writeX3dDocument(faces, dxfPath_, colors_, options, out);
  dxf_.close();
  return result;
}

namespace {

// The rest of a conversion whose drawing was opened with the outcome `opened`.
ConversionResult finish(Conversion& conversion, const Result& opened, ByteSink& out,
                        const ConversionOptions& options) {
  ConversionResult result;
  static_cast<Result&>(result) = opened;
  if (!result) return result;
  conversion.prepareMaterials(options.randomSeed, options.materials, options.palette);
  return conversion.write(out, options);
}

}  // namespace

ConversionResult convertDrawing(const std::string& dxfPath, ByteSink& out,
                                const ConversionOptions& options) {
  Conversion conversion;
  return finish(conversion,
                conversion.open(dxfPath, options.reader, options.scene, options.progress), out,
                options);
}

ConversionResult convertDrawing(std::string_view drawingBytes, std::string_view drawingName,
                                ByteSink& out, const ConversionOptions& options) {
  Conversion conversion;
  Result opened =
      conversion.open(std::make_unique<MemorySource>(drawingBytes), std::string(drawingName),
                      options.reader, options.scene, options.progress);
  return finish(conversion, opened, out, options);
}

}  // namespace facetor
