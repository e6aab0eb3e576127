#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/paths.h"

namespace facetor {

/// True when the output named on the command line is a folder for the documents: with
/// several drawings, or when it ends in "/" or names an existing folder.
bool outputIsFolder(std::string_view output, std::size_t drawingCount);

/// The path of the document of the drawing `names` when the command line names `output`: in
/// that folder under the document's own name, or else `output` itself, with ".x3d" added when
/// its file name has no extension.
std::string documentPath(const DerivedNames& names, std::string_view output, bool intoFolder);

/// The drawings of a command line with the documents they give.
struct PlannedDocuments {
  std::vector<DerivedNames> drawings;
  /// Why they cannot be converted together; empty when they can.
  std::string problem;
};

/// Each drawing read as a command line of its own (pathFromCommandLine, deriveNames), its
/// document beside it or where `output` (empty: none) puts it. Two drawings whose documents
/// would be one file are a problem, and so is an output for several drawings that exists but
/// is no folder.
PlannedDocuments planDocuments(std::span<const std::string_view> drawings, std::string_view output,
                               bool caseSensitivePaths);

}  // namespace facetor
