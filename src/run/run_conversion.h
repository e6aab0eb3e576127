#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "facetor/facetor.h"
#include "platform/platform.h"
#include "run/conversion.h"

namespace facetor {

/// The reader, palette and scene asked for on the command line, which win over the settings
/// file's markers; unset, the markers decide.
struct ReaderChoice {
  std::optional<Reader> reader;
  std::optional<Palette> palette;
  std::optional<Scene> scene;
};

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
/// written when it is the drawing itself or when it cannot be written.
int saveDocument(Platform& platform, Conversion& conversion, const ConversionOptions& options,
                 const std::string& dxfPath, const std::string& x3dPath);

}  // namespace facetor
