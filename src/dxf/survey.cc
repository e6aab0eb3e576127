#include "dxf/survey.h"

#include <algorithm>

namespace facetor {
namespace {

// The twelve code/value pairs of a face's corners.
constexpr std::size_t kNoCorners = 12;

}  // namespace

SurveyResult surveyColors(DxfScanner& dxf, FaceIndex* index) {
  SurveyResult survey;
  auto fail = [&](Failure failure, std::int32_t number) {
    survey.failure = failure;
    survey.number = number;
    survey.line = dxf.lineNo();
    survey.colors.clear();
    return survey;
  };
  std::vector<std::int32_t>& colors = survey.colors;
  bool faceSeen = false;
  // The corner pair of the last face that the next scan step reads, while indexing.
  std::size_t cornerPair = kNoCorners;
  for (;;) {
    EntityScan scan = dxf.nextEntity();
    if (cornerPair < kNoCorners) {
      // The pass for this face's color reads these lines as its corners, up to the first code
      // line that differs from the code it expects: none may start an entity in this scan.
      if (scan != EntityScan::NotEntityStart) index->drop();
      ++cornerPair;
    }
    if (scan == EntityScan::FaceStart) {
      faceSeen = true;
      if (!dxf.readFaceHeader()) return fail(Failure::WrongColorCode, dxf.groupCode());
      const std::int32_t color = dxf.faceColor();
      if (color > 255) return fail(Failure::ColorAbove255, color);
      auto known = std::find(colors.begin(), colors.end(), color);
      if (known == colors.end()) {
        if (colors.size() == kMaxColors) {
          return fail(Failure::TooManyColors, static_cast<std::int32_t>(kMaxColors) + 1);
        }
        known = colors.insert(colors.end(), color);
      }
      dxf.setFaceColor(-1);
      if (index != nullptr && index->building()) {
        // A face at the end would be read whole by its own color's pass only.
        if (dxf.endReached()) index->drop();
        index->add(static_cast<std::size_t>(known - colors.begin()), dxf.position(),
                   dxf.lineNo());
        cornerPair = 0;
      }
    }
    if (dxf.endReached()) {
      if (index != nullptr && cornerPair < kNoCorners) index->drop();
      if (faceSeen) break;
      return fail(Failure::NotDxf, 0);
    }
  }
  dxf.setFaceColor(-1);
  if (index != nullptr) index->finish(dxf.lineNo(), dxf.stamp(), colors);
  std::sort(colors.begin(), colors.end());
  return survey;
}

}  // namespace facetor
