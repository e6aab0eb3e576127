#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facetor/facetor.h"
#include "platform/platform.h"
#include "run/conversion.h"
#include "run/paths.h"

namespace facetor {

/// The reader, palette, scene and page asked for on the command line, which win over the
/// settings file's markers; unset, the markers decide.
struct ReaderChoice {
  std::optional<Reader> reader;
  std::optional<Palette> palette;
  std::optional<Scene> scene;
  std::optional<bool> page;
};

/// The documents that are too large for a page: a browser would hold the scene several times.
inline constexpr std::int64_t kPageDocumentLimit = 100000000;

/// Whether a run writes the HTML page beside each document, and the largest document that gets
/// one.
struct PageRequest {
  bool write = false;
  std::int64_t documentLimit = kPageDocumentLimit;
};

/// What a run of the POSIX program converts.
struct RunRequest {
  /// The drawings with their documents, in order; none: the Open prompt asks for a drawing.
  std::vector<DerivedNames> drawings;
  /// For a drawing from the Open prompt, the command line's output (a document's path or a
  /// folder), which answers the Save prompt; empty: the Save prompt asks.
  std::string output;
  ReaderChoice choice;
};

/// Performs a run: the settings file is opened and read once, then each drawing is converted
/// in turn as a run with it alone would convert it. After more than one drawing, a last
/// message says how many converted and which failed; where messages are boxes it is the only
/// message of the drawings. Returns 0 when every drawing converted, -1 otherwise.
int runConversions(Platform& platform, const RunRequest& request);

/// Performs one conversion run. `commandLine` is the command-line text after the program's own
/// name; when it is empty the input is asked for with the Open prompt. Returns 0 after a
/// completed conversion, -1 after any failure (reported in one message box) or cancellation
/// (reported by none).
int runConversion(Platform& platform, std::string_view commandLine,
                  const ReaderChoice& choice = {});

/// The last steps of a run: writes the document of an opened conversion whose materials are
/// prepared to `x3dPath`, which receives it only once it is complete, with the scene switches
/// and settings record of `options` and the platform's clock, and reports the outcome: the
/// completion report and 0, or one message and -1. The output is refused before anything is
/// written when it is the drawing itself or when it cannot be written. `startedMilliseconds`
/// (on the platform's steady clock) gives the seconds of a console's completion report. With
/// `page`, the HTML page follows the complete document, and the completion report gains a line
/// saying where it is or why there is none; a page that cannot be written fails no run.
int saveDocument(Platform& platform, Conversion& conversion, const ConversionOptions& options,
                 const std::string& dxfPath, const std::string& x3dPath,
                 std::int64_t startedMilliseconds = -1, const PageRequest& page = {});

}  // namespace facetor
