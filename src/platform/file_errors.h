#pragma once

// Why the system refused a file, as a class of error that the program words in fixed texts of
// its own: the system's texts are translated and differ between systems.

#include <string>

#include "facetor/facetor.h"

namespace facetor {

/// The class of the C library error `error` (an errno value) of a call that wrote, or made a
/// file: `inFolder` when the call made or moved a file in a folder, so that a refused
/// permission is the folder's.
SystemError systemErrorOf(int error, bool inFolder);

/// Why the drawing at `path` cannot be opened for reading, found by looking at it now: a
/// missing file or folder on its path, a folder, a device or pipe, or a refused permission on
/// the file or on a folder of its path. None when it can be opened after all.
SystemError whyUnreadable(const std::string& path);

}  // namespace facetor
