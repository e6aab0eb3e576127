#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "dxf/face_source.h"
#include "facetor/facetor.h"
#include "materials/color_table.h"

namespace facetor {

/// The published system identifier of the X3D 3.0 document type.
inline constexpr std::string_view kX3dDtd = "http://www.web3d.org/specifications/x3d-3.0.dtd";
/// The credit line at the start of every scene.
inline constexpr std::string_view kCreditLine =
    "<!-- Made by facetor, the DXF 3DFACE to X3D converter: https://facetor.example.org/ -->";
/// The contact address named in the debug-bits comment.
inline constexpr std::string_view kContactAddress = "facetor@example.org";

/// Writes the whole X3D document into `sink`: head, switch comment, one material prototype per
/// color, the color groups of `faces` inside the whole-object transform, the scene tail, the
/// end of the scene and the summary comment with the line count of `faces`. `dxfPath` is the
/// drawing's name in the head; the options' `localTime` is read once for the time and once
/// more for the date (no clock: midnight, 1970-01-01); their switches and settings record give
/// the scene tail and the debug bits.
///
/// Fails as writeColorGroups does, the document then ending where it stopped, or with
/// WriteFailed when the sink refused any of it.
ConversionResult writeX3dDocument(FaceSource& faces, std::string_view dxfPath,
                                  const ColorTable& colors, const ConversionOptions& options,
                                  ByteSink& sink);

/// The debug bits as eight characters "0" or "1": "0001", then whether a settings file was
/// read, whether it carried the header, and the scale box and rotation switches: those the file
/// said where there is one, the options' own where there is none.
std::string debugBits(const ConversionOptions& options);

/// `text` made fit for an XML attribute value in a UTF-8 document: & < > ' " as entity
/// references, tab, line feed and carriage return as character references, and every other
/// control character and every byte that is not part of valid UTF-8 as "?".
std::string escapeAttribute(std::string_view text);

}  // namespace facetor
