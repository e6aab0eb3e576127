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

/// The same survey with the same finding, its later parts read on threads of their own: a
/// scanner of its own starts at an entity near each byte of `splitsFrom` (in increasing order;
/// when empty, one part for each processor up to kMostPartThreads in a drawing of at least
/// kLeastSplitBytes, and at least that much a part beyond two, this scanner's part the smaller
/// as it may take over more: splitSearchFrom()) and reads up to where the next starts, while
/// this one reads up to the first. The parts join in turn where each arrived exactly where the
/// next started, between pairs; otherwise, or when only the whole drawing in one piece can
/// tell (more colors together than a drawing may use), this scanner reads on alone from where
/// the parts that joined end. A drawing that cannot be read twice at once is surveyed on one
/// thread.
///
/// Should this scanner arrive while the last part is still being read, with at least
/// kLeastSplitBytes left beyond where that has got, it surveys the back half of what is left
/// itself, from an entity there, and the last part stops where that starts (with
/// `takeOverFrom` not negative: always, from an entity at or after that byte); it joins after
/// the others as they do.
SurveyResult surveyColorsInParts(DxfScanner& dxf, FaceIndex* index,
                                 const std::vector<std::int64_t>& splitsFrom = {},
                                 std::int64_t takeOverFrom = -1);

/// The origin near the drawing that the scene as drawn measures corners from: the first corner
/// of the first face in the drawing's first kOriginSearchBytes, read in double precision, or
/// zero when there is none. The scanner is back at the drawing's start afterwards.
inline constexpr std::int64_t kOriginSearchBytes = std::int64_t{1} << 20;
CornerOrigin originNear(DxfScanner& dxf);

}  // namespace facetor
