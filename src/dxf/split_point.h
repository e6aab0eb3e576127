#pragma once

// Where further readers may start the later parts of a text drawing read on several threads.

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

/// Where to look for later part `part` (1 to `parts` - 1) of the `bytes` from byte `begin` on,
/// the first part read by the thread that started the reading: each later part takes three
/// shares, the first two, as that thread more often finishes later (it also opens the drawing,
/// and the reader of any layout places the inserts after the join), and where it finishes
/// first it takes over the back of the last part. In two parts, the later starts two fifths in.
inline std::int64_t splitSearchFrom(std::int64_t begin, std::int64_t bytes, std::int64_t part,
                                    std::int64_t parts) {
  return begin + bytes / (3 * parts - 1) * (3 * part - 1);
}

}  // namespace facetor
