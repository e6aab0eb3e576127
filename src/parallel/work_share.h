#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace facetor {

/// How a run of rounds splits each round's items between this thread and a worker: by the
/// speed each showed in the rounds before, so that both finish a round together, also when one
/// of them does more besides (this thread hands the document to the system) or runs on a core
/// that is slower for the moment. Starts at halves.
class WorkShare {
 public:
  using Duration = std::chrono::steady_clock::duration;

  /// The least and most of a round this thread takes.
  static constexpr double kLeast = 1.0 / 8;
  static constexpr double kMost = 7.0 / 8;

  /// The items of a round of `count` that this thread takes (the worker takes the rest).
  std::size_t mine(std::size_t count) const {
    return static_cast<std::size_t>(static_cast<double>(count) * share_);
  }

  /// Learns from a round in which this thread did `mine` items in `mineTime` and the worker
  /// `theirs` in `theirTime`: the share that would have had both finish together, weighed
  /// equally with the share before, so that one slow round moves it only halfway.
  void learn(std::size_t mine, Duration mineTime, std::size_t theirs, Duration theirTime) {
    if (mine == 0 || theirs == 0 || mineTime.count() <= 0 || theirTime.count() <= 0) return;
    const double mineRate = static_cast<double>(mine) / static_cast<double>(mineTime.count());
    const double theirRate = static_cast<double>(theirs) / static_cast<double>(theirTime.count());
    const double even = mineRate / (mineRate + theirRate);
    share_ = std::clamp((share_ + even) / 2, kLeast, kMost);
  }

  double share() const { return share_; }

 private:
  double share_ = 0.5;
};

}  // namespace facetor
