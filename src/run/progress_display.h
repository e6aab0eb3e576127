#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "facetor/facetor.h"
#include "platform/platform.h"

namespace facetor {

/// Shows the progress of one drawing's conversion through the platform once it has taken
/// more than a second: the share of the drawing read, then the color being written. Nothing
/// is shown for a quicker conversion.
class ProgressDisplay {
 public:
  static constexpr std::int64_t kQuietMilliseconds = 1000;

  ProgressDisplay(Platform& platform, std::string_view dxfPath);
  ~ProgressDisplay() { end(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  /// What the conversion is to call with its progress; it refers to this display.
  std::function<void(const Progress&)> callback();
  /// Counts the quiet second again from now, as after a prompt.
  void restart();
  /// Takes the progress away.
  void end();
  /// When the conversion started, on the platform's steady clock.
  std::int64_t startedMilliseconds() const { return start_; }

  /// The progress line of `name`: "plate.dxf: 45% read" or "plate.dxf: writing color 5 (3 of
  /// 16)".
  static std::string text(std::string_view name, const Progress& progress);

 private:
  void show(const Progress& progress);

  Platform& platform_;
  std::string name_;
  std::int64_t start_;
  bool shown_ = false;
  std::string last_;
};

}  // namespace facetor
