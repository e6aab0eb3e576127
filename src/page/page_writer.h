#pragma once

// The HTML page beside a document: one file that shows the document's scene in a web browser
// without a network or a server. It holds the page's own style and script, the X3D runtime
// (third_party/x3dom) and the document's text, and names the drawing with its counts and box.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "facetor/facetor.h"

namespace facetor {

/// What the page says about the drawing besides its scene.
struct PageFacts {
  std::string drawingName;  // as the page's title and heading show it
  std::int64_t triangles = 0;
  std::int64_t colors = 0;
  std::optional<DrawingBox> box;  // none: the page names no extents
};

/// What stopped a page.
enum class PageFailure {
  None,
  DocumentUnreadable,  // the document could not be opened or read back
  DocumentChanged,     // it did not hold the bytes written (a device, or changed meanwhile)
  WriteFailed,         // the sink refused bytes
};

struct PageResult {
  PageFailure failure = PageFailure::None;
  SystemError system = SystemError::None;  // for DocumentUnreadable, where the system said why
  explicit operator bool() const { return failure == PageFailure::None; }
};

/// Writes the page of the document held in the file at `documentPath`, which must hold
/// `documentBytes` bytes, into `out`. The document is read back in blocks, never held whole.
PageResult writePage(const PageFacts& facts, const std::string& documentPath,
                     std::int64_t documentBytes, ByteSink& out);

/// As above, with the document's text in memory.
PageResult writePage(const PageFacts& facts, std::string_view documentText, ByteSink& out);

/// The text an HTML page holds for `text` inside an element: "&", "<", ">" and quotes as
/// character references.
std::string htmlEscaped(std::string_view text);

/// Appends the document text `text` as the page's data block holds it: "\x3c" for each "<" and
/// "\\" for each "\", so that no end tag or comment in it can close the block; the page's
/// script turns it back.
void appendSceneData(std::string& out, std::string_view text);

/// The facts as the page's list shows them: one "<div><dt>..</dt><dd>..</dd></div>" a fact.
std::string factsList(const PageFacts& facts);

}  // namespace facetor
