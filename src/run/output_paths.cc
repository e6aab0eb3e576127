/*
 * Decides where each drawing's document goes before anything is converted. planDocuments derives
 * the names of each drawing, lets documentPath redirect the document when an output is given, and
 * records each target under its comparable spelling to find two drawings that share one. Nothing
 * is written; the file system is only asked what exists.
 */
#include "run/output_paths.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "platform/native_path.h"

namespace facetor {
namespace {

namespace fs = std::filesystem;

// One spelling per file: absolute, without "." and "..", through the links that exist.
std::string comparable(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(nativePath(path), error);
  if (error) return path;
  // weakly_canonical resolves the part of the path that exists and only tidies the rest, so a
  // document that is yet to be written can be compared too.
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace

bool outputIsFolder(std::string_view output, std::size_t drawingCount) {
  if (drawingCount > 1 || output.ends_with('/')) return true;
  std::error_code error;
  return fs::is_directory(nativePath(std::string(output)), error);
}

std::string documentPath(const DerivedNames& names, std::string_view output, bool intoFolder) {
  std::string path(output);
  if (intoFolder) {
    if (!path.ends_with('/')) path += '/';
    // Only the file name is kept, so a/plan.dxf and b/plan.dxf both give plan.x3d in the folder;
    // planDocuments reports that clash.
    return path + fs::path(names.x3dPath).filename().string();
  }
  // "out/plan" becomes "out/plan.x3d", while "out/plan.v2" already has an extension and stays as
  // it is.
  if (!fs::path(path).has_extension()) path += ".x3d";
  return path;
}

PlannedDocuments planDocuments(std::span<const std::string_view> drawings, std::string_view output,
                               bool caseSensitivePaths) {
  PlannedDocuments plan;
  const bool intoFolder = !output.empty() && outputIsFolder(output, drawings.size());
  std::error_code error;
  const std::string outputPath(output);
  // A folder that does not exist yet is no problem here; only something else under that name is.
  if (intoFolder && fs::exists(nativePath(outputPath), error) &&
      !fs::is_directory(nativePath(outputPath), error)) {
    plan.problem =
        "the documents of several drawings go into a folder, and " + outputPath + " is no folder";
  }
  std::map<std::string, std::string> writers;  // each document's file: the drawing giving it
  for (std::string_view drawing : drawings) {
    DerivedNames names = deriveNames(pathFromCommandLine(drawing), caseSensitivePaths);
    if (!output.empty()) names.x3dPath = documentPath(names, output, intoFolder);
    // emplace keeps an entry that is already there, so on a clash taken->second is still the
    // earlier drawing. Only the first problem found is kept.
    auto [taken, added] = writers.emplace(comparable(names.x3dPath), names.dxfPath);
    if (!added && plan.problem.empty()) {
      plan.problem = "two drawings would write one document: " + taken->second + " and " +
                     names.dxfPath + " both to " + names.x3dPath;
    }
    plan.drawings.push_back(std::move(names));
  }
  return plan;
}

}  // namespace facetor
