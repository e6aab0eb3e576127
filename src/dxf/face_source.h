#pragma once

#include <cstdint>
#include <functional>

#include "dxf/corner_frame.h"
#include "facetor/facetor.h"

namespace facetor {

class Worker;

/// The triangles of one pass that a face source hands over at a time, in drawing order.
struct TriangleChunk {
  /// Floats per triangle: x, y and z of its three corners, in the order they are written.
  static constexpr std::size_t kFloats = 9;

  std::int64_t count = 0;
  /// kFloats for each of the `count` triangles; null when an index pass has only the count to
  /// give (a point pass always gives the corners).
  const float* corners = nullptr;
  /// The corners stay where they are until the pass ends, so that the writer may take them
  /// together with the chunks after them, rather than before onChunk returns.
  bool lasting = false;
};

/// The two passes of a color: the index pass gives what the index list needs, the point pass
/// the corners. Both give the same triangles, unless the drawing changed between them.
enum class Pass { Index, Points };

/// How a pass ended: failed with CornerMismatch (number: the code line read, line: its line),
/// or not; `lineCount` is the line count where it ended, as a count mismatch reports it.
struct PassEnd : Result {
  std::int32_t lineCount = 0;
};

/// Where the document writer gets each color's triangles from, whichever reader read the
/// drawing and however it reaches the faces. The writer asks for the colors in the order of
/// the color table, each with its index pass and then its point pass.
class FaceSource {
 public:
  using OnChunk = std::function<void(const TriangleChunk&)>;

  virtual ~FaceSource() = default;

  /// Runs `pass` of `color`: onChunk for each chunk of its triangles in drawing order. Work
  /// that can be shared goes to `worker`, which is idle whenever onChunk runs.
  virtual PassEnd pass(std::int32_t color, Pass pass, Worker& worker, const OnChunk& onChunk) = 0;

  /// The drawing's line count as the document's summary reports it: the lines of the last
  /// pass, or what reading the drawing counted when no pass ran.
  virtual std::int32_t lineCount() const = 0;

  /// Where the corners the passes give are measured from: nowhere (they are as read), or, for
  /// the scene as drawn, an origin near the drawing.
  virtual const CornerOrigin& origin() const = 0;
  /// The box that holds every corner the passes give, known before the first pass. A source
  /// whose corners are as read need not know it, and gives an empty box.
  virtual CornerBox box() const = 0;
};

}  // namespace facetor
