#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

/// A second thread kept for many short pieces of work, so that each costs a hand-over rather
/// than a thread's start. Without a thread (none could be started) the work runs on the
/// caller's.
class Worker {
 public:
  Worker() {
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
    }
  }
  ~Worker() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// Runs `work` on the worker's thread while `mine` runs on this one; returns when both are
  /// done.
  template <class Work, class Mine>
  void inParallel(Work&& work, Mine&& mine) {
    if (!thread_.joinable()) {
      work();
      mine();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = std::ref(work);
      busy_ = true;
    }
    wake_.notify_one();
    mine();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || busy_; });
      if (stopping_) return;
      std::function<void()> work = std::move(work_);
      lock.unlock();
      work();
      lock.lock();
      busy_ = false;
      done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void()> work_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the members it uses are made
};

}  // namespace facetor
