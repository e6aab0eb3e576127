#pragma once

#include <cstdint>
#include <vector>

#include "dxf/corner_frame.h"
#include "dxf/face_index.h"
#include "dxf/scanner.h"
#include "facetor/facetor.h"

namespace facetor {

/// The most distinct colors a drawing may use.
inline constexpr std::size_t kMaxColors = 256;

/// The survey's finding: the distinct color indices of the drawing's faces, ascending.
struct SurveyResult : Result {
  std::vector<std::int32_t> colors;
  /// With corners measured from a relative origin: the box of every corner value read as a
  /// number, as kept. (A value that is no number keeps one read before it.)
  CornerBox box;
};

/// The first scan of a drawing: collects the distinct color indices of its 3DFACEs (at least
/// one on success). Fails with WrongColorCode (number: the code read), ColorAbove255 (the
/// color), TooManyColors (257) or NotDxf, each with the line where the scan stopped. The
/// scanner stays open either way.
///
/// With an `index`, which must be empty, the survey also records where every face lies; the
/// index is usable afterwards only when nothing among the corner lines of a face is taken by
/// this scan for an entity start or an end, so that every pass would find the same faces and
/// end on the same line.
SurveyResult surveyColors(DxfScanner& dxf, FaceIndex* index = nullptr);

/// Below this size a drawing is surveyed on one thread.
inline constexpr std::int64_t kLeastSplitBytes = std::int64_t{1} << 20;

/// The same survey with the same finding, its later part read on a second thread: a second
/// scanner starts at an entity near byte `splitFrom` (by default two fifths into a drawing of
/// at least kLeastSplitBytes, this scanner's part the smaller, as it may take over more) while
/// this one reads up to there. The two join when this one
/// arrives exactly where the other started, between pairs; otherwise, or when only the whole
/// drawing in one piece can tell (more colors together than a drawing may use), this scanner
/// reads on alone. A drawing that cannot be read twice at once is surveyed on one thread.
///
/// Should this scanner arrive while the later part is still being read, with at least
/// kLeastSplitBytes left beyond where that has got, it surveys the back half of what is left
/// itself, from an entity there, and the later part stops where that starts (with
/// `takeOverFrom` not negative: always, from an entity at or after that byte). The three join
/// where each stopped exactly where the next starts; where the later part did not, it alone
/// joins as above.
SurveyResult surveyColorsOnTwoThreads(DxfScanner& dxf, FaceIndex* index,
                                      std::int64_t splitFrom = -1, std::int64_t takeOverFrom = -1);

/// The origin near the drawing that the scene as drawn measures corners from: the first corner
/// of the first face in the drawing's first kOriginSearchBytes, read in double precision, or
/// zero when there is none. The scanner is back at the drawing's start afterwards.
inline constexpr std::int64_t kOriginSearchBytes = std::int64_t{1} << 20;
CornerOrigin originNear(DxfScanner& dxf);

}  // namespace facetor
