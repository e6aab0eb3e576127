#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace facetor {

/// The most threads that read the parts of one drawing at once: past about this many, on a
/// drawing of some tens of megabytes, the parts grow too short to pay for their thread and
/// for the joins that put them together in order.
inline constexpr unsigned kMostPartThreads = 8;

/// The processors this process may run on: on Linux those its affinity allows (a container's
/// or a `taskset` share of the machine), elsewhere all of the machine's.
inline unsigned processorsAvailable() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  return std::thread::hardware_concurrency();
}

/// How often the thread that opened a drawing tells the progress of its parts read on other
/// threads while it waits for them.
inline constexpr std::chrono::milliseconds kProgressEvery{10};

/// The threads a drawing's parts are read on: one a processor, at least one and at most
/// kMostPartThreads.
inline unsigned partThreads() { return std::clamp(processorsAvailable(), 1u, kMostPartThreads); }

/// Runs work(i) for each i below `count`, each on a thread of its own, while `mine` runs on
/// this one, and returns when all are done; a work whose thread cannot be started runs on this
/// one before `mine`.
///
/// Once `mine` is done, while the others are not, this thread calls whileWaiting() every
/// `every` (as to tell the progress of the work on the other threads).
template <class Work, class Mine, class WhileWaiting>
void inParallel(std::size_t count, Work&& work, Mine&& mine, WhileWaiting&& whileWaiting,
                std::chrono::milliseconds every) {
  std::mutex mutex;
  std::condition_variable done;
  std::size_t running = count;
  auto run = [&](std::size_t i) {
    work(i);
    // Notified under the lock: this thread may go on as soon as it sees the count fall.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    done.notify_one();
  };
  std::vector<std::thread> helpers;
  helpers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      helpers.emplace_back(run, i);
    } catch (const std::system_error&) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        --running;
      }
      work(i);
    }
  }
  mine();
  std::unique_lock<std::mutex> lock(mutex);
  while (!done.wait_for(lock, every, [&] { return running == 0; })) {
    lock.unlock();
    whileWaiting();
    lock.lock();
  }
  lock.unlock();
  for (std::thread& helper : helpers) helper.join();
}

/// Spins until `ready()` holds: with the processor's pause instruction for `pauseTime`, then
/// offering the processor to any other thread that waits for one until `spinTime` has passed
/// in all. True once `ready()` holds; false when the time is up, and the caller sleeps.
template <class Ready>
bool spinUntil(Ready&& ready, std::chrono::microseconds pauseTime,
               std::chrono::microseconds spinTime) {
  if (ready()) return true;
  const auto start = std::chrono::steady_clock::now();
  for (auto waited = std::chrono::steady_clock::duration::zero(); waited < spinTime;
       waited = std::chrono::steady_clock::now() - start) {
    for (int spin = 0; spin < 64; ++spin) {
      if (waited < pauseTime) {
#if defined(__i386__) || defined(__x86_64__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
      } else {
        std::this_thread::yield();
      }
      if (ready()) return true;
    }
  }
  return false;
}

/// A second thread that stays for many short pieces of work, so that each costs a hand-over rather
/// than a thread's start. Either side waits for the other's signal by spinning for a short
/// while (a hand-over through the system's sleep and wake-up takes tens of microseconds, as
/// long as formatting a few hundred lines) and then sleeps. Without a thread (on a machine of one
/// processor, or where none could be started) the work runs on the caller's.
class Worker {
 public:
  Worker() {
    if (std::thread::hardware_concurrency() == 1) return;
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
    }
  }
  ~Worker() {
    if (!thread_.joinable()) return;
    signal(kStopping);
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// True when the work runs on a thread of its own.
  bool parallel() const { return thread_.joinable(); }

  /// Runs `work` on the worker's thread while `mine` runs on this one; returns when both are
  /// done.
  template <class Work, class Mine>
  void inParallel(Work&& work, Mine&& mine) {
    if (!thread_.joinable()) {
      work();
      mine();
      return;
    }
    work_ = std::ref(work);
    signal(kBusy);
    mine();
    awaitOtherThan(kBusy);
  }

 private:
  enum State : unsigned { kIdle, kBusy, kStopping };

  // The state changes under the lock, so that a side about to sleep either sees the change or
  // is woken by it.
  void signal(State state) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.store(state, std::memory_order_release);
    }
    changed_.notify_all();
  }

  // Waits until the state differs from `state`, and returns the new one.
  unsigned awaitOtherThan(State state) {
    constexpr auto kSpinTime = std::chrono::microseconds(100);
    auto changed = [&] { return state_.load(std::memory_order_acquire) != state; };
    if (!spinUntil(changed, kSpinTime, kSpinTime)) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, changed);
    }
    // Only this side changes it back.
    return state_.load(std::memory_order_acquire);
  }

  void serve() {
    while (awaitOtherThan(kIdle) == kBusy) {
      work_();
      signal(kIdle);
    }
  }

  std::atomic<unsigned> state_{kIdle};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> work_;
  std::thread thread_;  // last: it starts once the members it uses are made
};

/// Runs work(i + 1) on the thread of the i-th of `workers` while `mine` runs on this one, and
/// returns when all are done: each worker's hand-over in turn, the later ones' inside the
/// earlier ones'.
template <class Work, class Mine>
void inParallel(std::span<Worker* const> workers, Work&& work, Mine&& mine, int thread = 1) {
  if (workers.empty()) {
    mine();
    return;
  }
  workers.front()->inParallel([&] { work(thread); },
                              [&] { inParallel(workers.subspan(1), work, mine, thread + 1); });
}

}  // namespace facetor
