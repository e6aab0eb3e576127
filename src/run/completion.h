#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "facetor/facetor.h"
#include "platform/platform.h"

namespace facetor {

/// The counts line a console adds to the completion report: "1204 triangles, 3 colors,
/// 0.42 s". Empty where messages are boxes, and without the seconds when
/// `startedMilliseconds` is negative.
std::string completedCounts(Platform& platform, const ConversionResult& written, std::size_t colors,
                            std::int64_t startedMilliseconds);

/// Shows the completion report of a drawing converted into `x3dPath`, with `counts` as a line
/// of its own after the fixed text when it is not empty, and `notes` after it.
int showCompletion(Platform& platform, std::string_view dxfPath, std::string_view x3dPath,
                   std::string_view counts, std::string_view notes = {});

}  // namespace facetor
