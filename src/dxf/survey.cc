#include "dxf/survey.h"

#include <algorithm>

namespace facetor {

SurveyResult surveyColors(DxfScanner& dxf) {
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
  for (;;) {
    if (dxf.nextEntity() == EntityScan::FaceStart) {
      faceSeen = true;
      if (!dxf.readFaceHeader()) return fail(Failure::WrongColorCode, dxf.groupCode());
      const std::int32_t color = dxf.faceColor();
      if (color > 255) return fail(Failure::ColorAbove255, color);
      if (std::find(colors.begin(), colors.end(), color) == colors.end()) {
        if (colors.size() == kMaxColors) {
          return fail(Failure::TooManyColors, static_cast<std::int32_t>(kMaxColors) + 1);
        }
        colors.push_back(color);
      }
      dxf.setFaceColor(-1);
    }
    if (dxf.endReached()) {
      if (faceSeen) break;
      return fail(Failure::NotDxf, 0);
    }
  }
  dxf.setFaceColor(-1);
  std::sort(colors.begin(), colors.end());
  return survey;
}

}  // namespace facetor
