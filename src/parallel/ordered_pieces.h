#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "memory/large_pages.h"
#include "parallel/worker.h"

namespace facetor {

/// Text made in pieces on several threads and put out in order. No thread is given a share
/// beforehand: each takes the next piece not yet taken whenever it is free, so that they finish
/// together however the speed of any changes on the way (this thread also hands the text to
/// the system, a few milliseconds at a time). This thread writes the piece that is due next
/// straight where it goes; the workers, and this thread when the next piece is a worker's and
/// still being made, write theirs into one of kSlots slots, which this thread puts out in
/// turn. A worker waits for a free slot; this thread waits only when nothing is left to take
/// and the piece due is still being made.
class OrderedPieces {
 public:
  /// Pieces that may be made ahead of the one due: the group writer's slots, of up to 144 KiB
  /// each, then take one large page.
  static constexpr std::size_t kSlots = 13;

  /// Slots of `slotChars` characters each, the most that one piece's text may take. Only what
  /// the pieces write is ever touched.
  explicit OrderedPieces(std::size_t slotChars)
      : slotChars_(slotChars), text_(kSlots * slotChars) {}

  /// Makes and puts out pieces 0 to `count` - 1, in order, after begin() has run on this
  /// thread (while the workers make the first pieces): direct(piece) writes the piece due
  /// straight where it goes, on this thread; make(piece, text, thread) writes its text at
  /// `text` and returns its end (thread 0 is this one, i + 1 the i-th of the `workers` with a
  /// thread of their own); put(text) puts out the text of a piece so made, on this thread.
  /// Without a worker's thread, direct() makes every piece.
  template <class Begin, class Direct, class Make, class Put>
  void run(std::span<Worker* const> workers, std::size_t count, Begin&& begin, Direct&& direct,
           Make&& make, Put&& put) {
    // A worker without a thread would take pieces on this one before any is put out.
    std::vector<Worker*> threaded;
    for (Worker* worker : workers) {
      if (worker->parallel()) threaded.push_back(worker);
    }
    if (threaded.empty()) {
      begin();
      for (std::size_t piece = 0; piece < count; ++piece) direct(piece);
      return;
    }
    next_.store(0, std::memory_order_relaxed);
    due_.store(0, std::memory_order_relaxed);
    for (std::atomic<std::size_t>& made : made_) made.store(0, std::memory_order_relaxed);
    inParallel(
        std::span<Worker* const>(threaded),
        [&](int thread) {
          for (;;) {
            const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
            if (piece >= count) return;
            // Its slot is free once the piece kSlots before it is put out.
            awaitChange(due_, [piece](std::size_t due) { return piece < due + kSlots; });
            makeInSlot(piece, thread, make);
          }
        },
        [&] {
          begin();
          for (std::size_t due = 0; due < count;) {
            const std::size_t slot = due % kSlots;
            if (made_[slot].load(std::memory_order_acquire) == due + 1) {
              put(std::string_view(text_.get() + slot * slotChars_, ends_[slot]));
              putOut(++due);
              continue;
            }
            std::size_t piece = next_.load(std::memory_order_relaxed);
            if (piece == due) {
              if (next_.compare_exchange_weak(piece, piece + 1, std::memory_order_relaxed)) {
                direct(piece);
                putOut(++due);
              }
            } else if (piece < count && piece < due + kSlots) {
              if (next_.compare_exchange_weak(piece, piece + 1, std::memory_order_relaxed)) {
                makeInSlot(piece, 0, make);
              }
            } else {
              // The piece due is a worker's, and nothing is left to take.
              awaitChange(made_[slot], [due](std::size_t made) { return made == due + 1; });
            }
          }
        });
  }

 private:
  template <class Make>
  void makeInSlot(std::size_t piece, int thread, Make& make) {
    const std::size_t slot = piece % kSlots;
    char* text = text_.get() + slot * slotChars_;
    ends_[slot] = static_cast<std::size_t>(make(piece, text, thread) - text);
    publish(made_[slot], piece + 1);
  }

  void putOut(std::size_t due) { publish(due_, due); }

  // Stores `now` in `value`, and wakes the other threads where they sleep waiting for a change.
  // Only then does it take the lock: a hand-over between threads that spin costs no call into
  // the system.
  void publish(std::atomic<std::size_t>& value, std::size_t now) {
    // Both sequentially consistent, as the sleeper's count and its look at the value: either
    // this store is seen there, or the sleeper is seen here.
    value.store(now, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
      { std::lock_guard<std::mutex> lock(sleep_); }
      woken_.notify_all();
    }
  }

  // Waits until `ready(value)` holds: spinning for a while, as the other thread usually gets
  // there within microseconds, then offering the processor to any other thread that waits for
  // one (the other thread itself, where both share one processor), and at last asleep until
  // woken by a change. Were it to spin on, a thread waiting for one that the system has put
  // aside would keep it aside for the rest of its time slice; asleep at once, it would cost a
  // call into the system at nearly every hand-over, when the other thread writes the document.
  template <class Ready>
  void awaitChange(const std::atomic<std::size_t>& value, Ready&& ready) {
    constexpr auto kPauseTime = std::chrono::microseconds(20);
    constexpr auto kSpinTime = std::chrono::microseconds(200);
    if (spinUntil([&] { return ready(value.load(std::memory_order_acquire)); }, kPauseTime,
                  kSpinTime)) {
      return;
    }
    std::unique_lock<std::mutex> lock(sleep_);
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    woken_.wait(lock, [&] { return ready(value.load(std::memory_order_seq_cst)); });
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

  std::size_t slotChars_;
  LargeBuffer<char> text_;
  std::size_t ends_[kSlots] = {};
  // Piece + 1 once a piece's text is in its slot.
  std::atomic<std::size_t> made_[kSlots] = {};
  // The first piece not yet taken, and the first not yet put out.
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> due_{0};
  // The threads asleep in awaitChange(), if any, and what wakes them.
  std::atomic<int> sleepers_{0};
  std::mutex sleep_;
  std::condition_variable woken_;
};

}  // namespace facetor
