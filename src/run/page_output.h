#pragma once

// The HTML page a run writes beside each document when asked to: where it goes, and the line
// the completion report gains about it.

#include <cstdint>
#include <string>

#include "page/page_writer.h"
#include "platform/platform.h"

namespace facetor {

/// The page's path beside the document at `x3dPath`: the document's extension replaced by
/// ".html", or ".html" added to a file name without one.
std::string pagePathFor(const std::string& x3dPath);

/// Writes the page of the complete document at `x3dPath` (`documentBytes` long) beside it, as
/// documents are written: under a new name, moved over the page's name only once complete.
/// Returns the completion report's line about it, after a line feed: where the page is, or why
/// there is none. A document over `documentLimit` bytes gets none.
std::string savePage(Platform& platform, const PageFacts& facts, const std::string& x3dPath,
                     std::int64_t documentBytes, std::int64_t documentLimit);

}  // namespace facetor
