/*
 * Asks for the drawing's path and the document's path through one helper, ask(), with a separate
 * fixed prompt for each.
 */
#include "run/prompts.h"

#include "facetor_strings.h"

namespace facetor {
namespace {

constexpr FilePrompt kOpenPrompt{PromptKind::Open, kOpenPromptTitle, IDS_DXF_FILTER, ".dxf"};
constexpr FilePrompt kSavePrompt{PromptKind::Save, kSavePromptTitle, IDS_X3D_FILTER, ".x3d"};

bool ask(Platform& platform, const FilePrompt& prompt, std::string& path) {
  std::optional<std::string> chosen = platform.askPath(prompt, path);
  // The path is assigned only after a choice, so this early return does not replace the caller's
  // name.
  if (!chosen) return false;
  path = std::move(*chosen);
  return true;
}

}  // namespace

bool askDxfPath(Platform& platform, std::string& dxfPath) {
  return ask(platform, kOpenPrompt, dxfPath);
}

bool askX3dPath(Platform& platform, std::string& x3dPath) {
  return ask(platform, kSavePrompt, x3dPath);
}

}  // namespace facetor
