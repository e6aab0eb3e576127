/*
 * Turns a conversion's progress calls into one status line on the platform, redrawn only when its
 * text changes. Calls arrive through callback() and reach show(), which stays silent until the
 * quiet time since start_ has passed. end(), also run by restart() and the destructor, takes the
 * line away.
 */
#include "run/progress_display.h"

#include <algorithm>
#include <filesystem>

namespace facetor {

ProgressDisplay::ProgressDisplay(Platform& platform, std::string_view dxfPath)
    : platform_(platform),
      name_(std::filesystem::path(dxfPath).filename().string()),
      start_(platform.steadyMilliseconds()) {}

std::function<void(const Progress&)> ProgressDisplay::callback() {
  return [this](const Progress& progress) { show(progress); };
}

void ProgressDisplay::restart() {
  end();
  start_ = platform_.steadyMilliseconds();
}

void ProgressDisplay::end() {
  if (shown_) platform_.endProgress();
  // Forgetting the last line lets the same text be shown again after a restart.
  shown_ = false;
  last_.clear();
}

std::string ProgressDisplay::text(std::string_view name, const Progress& progress) {
  std::string line(name);
  // A color of 0 or more means writing; a negative one means the drawing is still being read.
  if (progress.color >= 0) {
    return line + ": writing color " + std::to_string(progress.color) + " (" +
           std::to_string(progress.colorNumber) + " of " + std::to_string(progress.colorCount) +
           ")";
  }
  // Without a known size there is no share to compute, and the division below needs a nonzero
  // total. The shift rounds down: 3000000 bytes give "2 MiB read".
  if (progress.bytesTotal <= 0) {
    return line + ": " + std::to_string(progress.bytesRead >> 20) + " MiB read";
  }
  // Counts go past the size when the two halves of a survey overlap at the split.
  std::int64_t percent =
      std::min<std::int64_t>(100, progress.bytesRead * 100 / progress.bytesTotal);
  return line + ": " + std::to_string(percent) + "% read";
}

void ProgressDisplay::show(const Progress& progress) {
  if (platform_.steadyMilliseconds() - start_ < kQuietMilliseconds) return;
  std::string line = text(name_, progress);
  if (line == last_) return;
  platform_.showProgress(line);
  shown_ = true;
  last_ = std::move(line);
}

}  // namespace facetor
