#pragma once

// The lines that messages add after their fixed texts: why a conversion failed, and what the
// reader of any layout left out of a drawing.

#include <string>

#include "dxf/drawing_contents.h"
#include "facetor/facetor.h"
#include "platform/platform.h"
#include "run/conversion.h"

namespace facetor {

/// The lines a failure's message adds, each after a line feed; empty when it adds none.
/// Everywhere: where the faces of a drawing that the reader of any layout refused for want of
/// triangles lay, and which ACIS entities it holds. Where the platform explains failures also:
/// why the drawing or the document file could not be opened or written, that the file is no
/// DXF file or what entities it holds, and, for a drawing the fixed reader refused, that the
/// reader of any layout converts it (found by reading the drawing with it, writing nothing).
/// `conversion` is the one whose open() or write() gave `result` with `reader`.
std::string failureNotes(Platform& platform, const Result& result, const Conversion& conversion,
                         const std::string& dxfPath, Reader reader);

/// The line the message of a document file that could not be opened adds where the platform
/// explains failures: why, after a line feed. Empty otherwise.
std::string outputNotes(Platform& platform, SystemError error);

/// The line the completion report adds when the drawing held ACIS entities, which facetor
/// does not read: after a line feed, their types and counts. Empty otherwise.
std::string completionNotes(const DrawingContents& contents);

/// "412 LINE, 37 TEXT, 3 CIRCLE": the five most frequent entity types, and "and 17 more" for
/// the entities of the others.
std::string entitySummary(const DrawingContents& contents);

}  // namespace facetor
