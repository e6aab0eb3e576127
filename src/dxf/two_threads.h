#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace facetor {

/// Runs `work` on a second thread while `mine` runs on this one, and returns when both are
/// done; runs both on this one when no thread can be started.
template <class Work, class Mine>
void inParallel(Work&& work, Mine&& mine) {
  std::thread helper;
  try {
    helper = std::thread(std::ref(work));
  } catch (const std::system_error&) {
    work();
  }
  mine();
  if (helper.joinable()) helper.join();
}

}  // namespace facetor
