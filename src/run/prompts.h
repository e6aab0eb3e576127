#pragma once

#include <string>

#include "platform/platform.h"

namespace facetor {

inline constexpr const char* kOpenPromptTitle =
    "Select DXF File (foo.DXF -> foo.x3d) 3DFACE Only Parsable";
inline constexpr const char* kSavePromptTitle = "Save X3D2.0 file with Any name You Specify!";

/// The Open prompt, starting with `dxfPath` (empty) as its file name. On confirmation dxfPath
/// holds the chosen path and the result is true; false when the user cancelled or the prompt
/// failed.
bool askDxfPath(Platform& platform, std::string& dxfPath);

/// The Save prompt, offering `x3dPath` as its file name. On confirmation x3dPath holds the
/// chosen path and the result is true; false when the user cancelled or the prompt failed.
bool askX3dPath(Platform& platform, std::string& x3dPath);

}  // namespace facetor
