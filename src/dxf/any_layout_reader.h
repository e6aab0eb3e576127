#pragma once

// The reader of any layout: a whole DXF drawing, text or binary, read in one pass into its
// triangles by color.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "dxf/byte_source.h"
#include "dxf/corner_frame.h"
#include "dxf/drawing_contents.h"
#include "dxf/triangle_list.h"
#include "facetor/facetor.h"

namespace facetor {

/// The most triangles a drawing may give, blocks expanded and block definitions included: their
/// corners fit the memory of a 32-bit program with room to spare. (The fuzzing build takes a
/// smaller limit, so that an input stays within its time.)
#ifndef FACETOR_TRIANGLE_LIMIT
#define FACETOR_TRIANGLE_LIMIT (std::int64_t{1} << 24)
#endif
inline constexpr std::int64_t kMaxDrawingTriangles = FACETOR_TRIANGLE_LIMIT;

/// The triangles of a drawing, by color index (1 to 255), each color's in drawing order.
struct TrianglesByColor {
  TrianglesByColor() {
    for (TriangleList& list : byColor) list = TriangleList(&pool);
  }
  TrianglesByColor(const TrianglesByColor&) = delete;
  TrianglesByColor& operator=(const TrianglesByColor&) = delete;

  /// Moves the triangles of `later`, color by color, after these; `later` is kept, since its
  /// chunks stay where they are.
  void append(std::unique_ptr<TrianglesByColor> later) {
    for (std::size_t color = 0; color < byColor.size(); ++color) {
      byColor[color].append(std::move(later->byColor[color]));
    }
    triangles += later->triangles;
    later->triangles = 0;
    box.merge(later->box);
    appended_.push_back(std::move(later));
  }

  /// How many parts were appended.
  std::size_t appendedParts() const { return appended_.size(); }

  TriangleChunkPool pool;  // the lists' chunks
  std::array<TriangleList, 256> byColor;
  std::int64_t triangles = 0;
  /// Where the corners are measured from: as read, unless made relative before reading (the
  /// scene as drawn), and then from the first corner placed in model space.
  CornerOrigin origin;
  /// Where the corners are relative, the box of every corner held, kept as they are added
  /// (addCorners), so that no walk through them all is needed to frame the scene.
  CornerBox box;

  /// Adds the `count` corners at `corners` to the box, where the corners are relative.
  void addCorners(const float* corners, int count) {
    if (!origin.relative) return;
    for (int corner = 0; corner < count; ++corner) box.addCorner(corners + 3 * corner);
  }

 private:
  std::vector<std::unique_ptr<TrianglesByColor>> appended_;  // the pools of appended chunks
};

/// What reading a whole drawing found besides its faces.
struct AnyLayoutResult : Result {
  /// The lines read (text drawings) or group pairs read (binary drawings), for the summary.
  std::int32_t count = 0;
  /// What the drawing holds, as far as it was read.
  DrawingContents contents;
};

/// Reads a DXF drawing of any layout, text or binary, in one pass: the 3DFACEs, polyface and
/// polygon meshes and MESH entities (their level-0 faces) of model space, with blocks placed
/// where their INSERTs stand and colors given by the face, its layer or its block reference;
/// faces on layers that are off or frozen are left out. The corners are kept as `faces`' origin
/// says: as read in single precision, or, when it is relative, read in double precision and
/// kept relative to the first corner placed. Fails with BadGroupCode, CutPair, UnknownBlock,
/// RecursiveBlock, TooManyTriangles (number: kMaxDrawingTriangles) or NoFaces (no triangle in
/// model space; the contents say where its faces lay), with the line (binary: the pair count
/// and the byte offset) where it was found.
///
/// A large ENTITIES section of a text drawing is read in parts on several threads: from where
/// the first 3DFACE at or after each byte of `splitsFrom` (in increasing order) starts, a
/// reader of its own reads faces and other simple entities up to the next part's start or the
/// first entity that only the whole reading can take (blocks and inserts, layers, polylines,
/// meshes, a section's end), while this one reads up to the first part; it then takes each
/// part's triangles in turn, reading itself what lies between one part's stop and the next
/// one's start. The outcome is the same as in one piece: where the parts do not meet as they
/// should, this one reads on itself. With `splitsFrom` empty the reader chooses: a part for
/// each processor (up to kMostPartThreads) when the rest of the drawing where its entities
/// start is at least kLeastLaterPartBytes, and at least that much a part beyond two, this
/// reader's part the smaller (splitSearchFrom()), as it may take over more and places the
/// inserts after. Should this reader arrive at the first later part while the last is still
/// being read with at least kLeastLaterPartBytes left, it reads the back half of what is left,
/// from the first 3DFACE there, as a part of its own, and the last part stops where that starts
/// (with `takeOverFrom` not negative: always, from the first 3DFACE after that byte); the parts
/// join in order as before.
AnyLayoutResult readAnyLayout(std::unique_ptr<ByteSource> source, TrianglesByColor& faces,
                              const std::vector<std::int64_t>& splitsFrom = {},
                              std::int64_t takeOverFrom = -1);

/// A drawing whose entities take fewer bytes is read on one thread.
inline constexpr std::int64_t kLeastLaterPartBytes = std::int64_t{1} << 21;

}  // namespace facetor
