// Arbitrary bytes as a drawing for the reader of any layout, text or binary: whatever it reads,
// it keeps no more triangles than its limit, every corner is finite, a failure is one of its
// own with a place, the same is read when the drawing is split in two parts, and the color
// groups of what it kept are written whole.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/any_layout_reader.h"
#include "dxf/byte_source.h"
#include "dxf/group_pairs.h"
#include "dxf/held_triangles.h"
#include "scratch_dir.h"
#include "x3d/color_groups.h"

namespace {

using facetor::Failure;
using facetor::MemorySource;

bool ownFailure(Failure failure) {
  switch (failure) {
    case Failure::BadGroupCode:
    case Failure::CutPair:
    case Failure::UnknownBlock:
    case Failure::RecursiveBlock:
    case Failure::TooManyTriangles:
    case Failure::NoFaces:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  facetor::TrianglesByColor faces;
  facetor::AnyLayoutResult read =
      facetor::readAnyLayout(std::make_unique<MemorySource>(bytes), faces);
  const bool binary = bytes.starts_with(facetor::kBinaryDxfSentinel);
  // Read again in two parts, the later one from the first face after the middle; in three, the
  // last from the first face after three quarters; and in four, from a quarter, the middle and
  // three quarters: the same.
  const auto quarter = static_cast<std::int64_t>(size / 4);
  const std::pair<std::vector<std::int64_t>, std::int64_t> splits[] = {
      {{2 * quarter}, -1}, {{2 * quarter}, 3 * quarter}, {{quarter, 2 * quarter, 3 * quarter}, -1}};
  for (const auto& [splitsFrom, takeOver] : splits) {
    facetor::TrianglesByColor parts;
    facetor::AnyLayoutResult split =
        facetor::readAnyLayout(std::make_unique<MemorySource>(bytes), parts, splitsFrom, takeOver);
    FACETOR_FUZZ_CHECK(split.failure == read.failure && split.line == read.line &&
                       split.count == read.count && split.byteOffset == read.byteOffset);
    FACETOR_FUZZ_CHECK(split.contents.entities() == read.contents.entities());
    FACETOR_FUZZ_CHECK(split.contents.mostFrequent(SIZE_MAX).size() ==
                       read.contents.mostFrequent(SIZE_MAX).size());
    FACETOR_FUZZ_CHECK(parts.triangles == faces.triangles);
    auto bitsOf = [](const facetor::TriangleList& list) {
      std::vector<std::uint32_t> bits;
      list.forEach([&](const float* t) {
        for (int i = 0; i < 9; ++i) bits.push_back(std::bit_cast<std::uint32_t>(t[i]));
      });
      return bits;
    };
    for (std::size_t color = 0; color < faces.byColor.size(); ++color) {
      FACETOR_FUZZ_CHECK(bitsOf(faces.byColor[color]) == bitsOf(parts.byColor[color]));
    }
  }
  FACETOR_FUZZ_CHECK(read.count >= 0);
  // The entity counts stay small whatever the drawing.
  FACETOR_FUZZ_CHECK(read.contents.mostFrequent(SIZE_MAX).size() <=
                     facetor::DrawingContents::kMaxTypes);
  FACETOR_FUZZ_CHECK(read.contents.entities() <= read.count);
  if (!read) {
    FACETOR_FUZZ_CHECK(ownFailure(read.failure));
    FACETOR_FUZZ_CHECK(read.line >= 0);
    FACETOR_FUZZ_CHECK(binary ? read.byteOffset >= 0 &&
                                    read.byteOffset <= static_cast<std::int64_t>(size)
                              : read.byteOffset == -1);
    if (read.failure == Failure::TooManyTriangles) {
      FACETOR_FUZZ_CHECK(read.number == facetor::kMaxDrawingTriangles);
    }
    return 0;
  }
  std::int64_t kept = 0;
  for (const facetor::TriangleList& list : faces.byColor) {
    kept += list.size();
    list.forEach([](const float* t) {
      for (int i = 0; i < 9; ++i) FACETOR_FUZZ_CHECK(std::isfinite(t[i]));
    });
  }
  FACETOR_FUZZ_CHECK(kept == faces.triangles);
  FACETOR_FUZZ_CHECK(kept > 0);  // a drawing without a triangle is refused
  FACETOR_FUZZ_CHECK(kept <= facetor::kMaxDrawingTriangles);
  FACETOR_FUZZ_CHECK(faces.byColor[0].size() == 0);

  facetor::StringSink sink;
  facetor::OutputBuffer out(sink);
  facetor::ColorTable colors;
  for (std::int32_t color : facetor::HeldTriangles::colorsOf(faces)) colors.push_back({color, "x"});
  facetor::HeldTriangles source(faces, read.count);
  facetor::ColorGroupsResult groups = facetor::writeColorGroups(source, colors, "fuzz.dxf", out);
  FACETOR_FUZZ_CHECK(out.finish());
  FACETOR_FUZZ_CHECK(groups);
  FACETOR_FUZZ_CHECK(groups.triangles == kept);
  return 0;
}
