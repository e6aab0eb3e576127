#pragma once

// Where a second reader may start the later part of a text drawing read on two threads.

#include <cstdint>
#include <string_view>

#include "dxf/byte_source.h"

namespace facetor {

/// The start of the first line at or after byte `from` of `source` that holds group code 0
/// (blanks allowed before it) and is followed by a line, its CR dropped, that `isEntity` takes
/// for the name of an entity the later part may start at; looked for in a window of the bytes
/// there, after the line that `from` falls in (it may have started before). -1 when the window
/// holds none or the source cannot be read out of order.
std::int64_t splitPoint(ByteSource& source, std::int64_t from,
                        bool (*isEntity)(std::string_view name));

}  // namespace facetor
