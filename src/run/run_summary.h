#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/paths.h"

namespace facetor {

/// The end of a run of several drawings: how many converted and which failed. On a console
/// each drawing speaks as it goes and the summary is one last line; where messages are boxes
/// the drawings' messages are kept back, and the summary box holds each failure's message.
class RunSummary {
 public:
  explicit RunSummary(Platform& platform);
  ~RunSummary();

  /// The platform a drawing's conversion speaks through.
  Platform& platform();
  /// Counts a drawing's conversion that ended with `status` (0: converted), with the messages
  /// it gave since the last one was added.
  void add(const DerivedNames& names, int status);
  /// Shows the summary. Returns 0 when every drawing converted, -1 otherwise.
  int show();

  /// The summary's icon and text, for drawings `converted` and `failed` (each a drawing's path
  /// and its message); a box lists at most kListed of each.
  static constexpr std::size_t kListed = 20;
  struct Failed {
    std::string dxfPath;
    std::string message;
  };
  static std::string consoleText(std::size_t total, const std::vector<Failed>& failed);
  static std::string boxText(const std::vector<std::string>& converted,
                             const std::vector<Failed>& failed);

 private:
  class Recorder;
  Platform& platform_;
  std::unique_ptr<Recorder> recorder_;  // null on a console
  std::vector<std::string> converted_;
  std::vector<Failed> failed_;
};

}  // namespace facetor
