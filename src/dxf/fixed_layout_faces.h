#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dxf/face_index.h"
#include "dxf/face_record.h"
#include "dxf/face_source.h"
#include "dxf/face_sweeps.h"
#include "dxf/scanner.h"
#include "memory/large_pages.h"

namespace facetor {

/// The faces of a surveyed drawing in the fixed 3DFACE layout, for the document's passes.
///
/// Every pass gives exactly what a scan of the whole drawing for that pass would give: the
/// same triangles, the same corner-code failure with its code and line, and the same line
/// count. Reading through the survey's index, it reaches only the faces of the pass's color,
/// and where every face reads whole it reads each face once rather than twice per color:
/// - corners the survey kept: nothing is read again;
/// - batches of colors whose faces fit the corner budget together: one sweep for the batch,
///   its later half on a second reader where the drawing can be read twice at once;
/// - a color with more faces than fit: a counting sweep, then sweeps a budget at a time.
/// From the first face that does not read whole (a corner value without a number keeps the
/// value of the face read before it, which only the passes in their order can tell), and for
/// a color the index does not know, each pass reads in its turn, through the index while the
/// drawing is the one surveyed, and the whole drawing otherwise.
class FixedLayoutFaces : public FaceSource {
 public:
  /// Faces whose triangles are handed on in one chunk.
  static constexpr std::size_t kChunkFaces = 32768;

  /// Reads from `dxf`, open on the drawing that the survey read into `index` and measured into
  /// `box`; `colors` are the colors in the order their passes will be asked for.
  FixedLayoutFaces(DxfScanner& dxf, const FaceIndex& index, std::vector<std::int32_t> colors,
                   const CornerBox& box = {});
  ~FixedLayoutFaces() override;

  PassEnd pass(std::int32_t color, Pass pass, Worker& worker, const OnChunk& onChunk) override;
  std::int32_t lineCount() const override { return lineCount_; }
  const CornerOrigin& origin() const override { return dxf_.origin(); }
  CornerBox box() const override { return box_; }

 private:
  // How faces are reached from the next pass on.
  enum class Plan { Undecided, SurveyCorners, Sweeps, PassesInOrder };

  // True while the index may be used; a drawing changed since the survey loses it for good.
  bool indexUsable();
  void decide();
  // Readies a sweep that holds `color` (a batch from it, or it alone when it is too large);
  // false when its faces do not all read whole.
  bool sweepFrom(std::size_t slot, Worker& worker);
  // A pass read in its turn: both passes of a color read alike.
  PassEnd passInOrder(std::int32_t color, const OnChunk& onChunk);
  PassEnd passOfLargeColor(Pass pass, Worker& worker, const OnChunk& onChunk);
  // The pass of a color whose faces are held in memory, which leaves its last face behind; the
  // faces are made triangles on two threads.
  PassEnd passOfHeldFaces(Pass pass, const HeldFaces& faces, Worker& worker,
                          const OnChunk& onChunk);
  DxfScanner* helper();
  // Room for the triangles of kChunkFaces faces, made once.
  float* chunkRoom();
  // The end of a pass stopped by a corner code out of place, where `reader` stopped.
  PassEnd cornerMismatch(const DxfScanner& reader);

  DxfScanner& dxf_;
  const FaceIndex& index_;
  bool indexLost_ = false;  // the index is not used, or no more: the drawing changed
  std::vector<std::int32_t> colors_;
  CornerBox box_;
  std::size_t slot_ = 0;  // the slot of the color asked for last
  Plan plan_ = Plan::Undecided;
  // The record that faces read in pass order go into: a corner value without a number keeps
  // what the face read before it left there.
  FaceRecord carried_;
  std::int32_t lineCount_ = 0;

  SurveyCorners surveyCorners_;
  std::unique_ptr<Batch> batch_;
  std::unique_ptr<LargeColor> large_;
  LargeBuffer<float> chunk_;
  std::unique_ptr<DxfScanner> helper_;
  bool helperTried_ = false;
};

}  // namespace facetor
