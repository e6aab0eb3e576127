#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "memory/large_pages.h"
#include "parallel/worker.h"

namespace facetor {

/// Text made in pieces on two threads and put out in order. Neither thread is given a share
/// beforehand: each takes the next piece not yet taken whenever it is free, so that they finish
/// together however the speed of either changes on the way (this thread also hands the
/// text to the system, a few milliseconds at a time). This thread writes the piece that is due
/// next straight where it goes; the worker, and this thread when the next piece is the
/// worker's and still being made, write theirs into one of kSlots slots, which this thread
/// puts out in turn. The worker waits for a free slot; this thread waits only when nothing is
/// left to take and the piece due is still being made.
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
  /// thread (while the worker makes the first pieces): direct(piece) writes the piece due
  /// straight where it goes, on this thread; make(piece, text, thread) writes its text at
  /// `text` and returns its end (thread 0 is this one, 1 the worker); put(text) puts out
  /// the text of a piece so made, on this thread. Without a worker's thread, direct() makes
  /// every piece.
  template <class Begin, class Direct, class Make, class Put>
  void run(Worker& worker, std::size_t count, Begin&& begin, Direct&& direct, Make&& make,
           Put&& put) {
    if (!worker.parallel()) {
      begin();
      for (std::size_t piece = 0; piece < count; ++piece) direct(piece);
      return;
    }
    next_.store(0, std::memory_order_relaxed);
    due_.store(0, std::memory_order_relaxed);
    for (std::atomic<std::size_t>& made : made_) made.store(0, std::memory_order_relaxed);
    worker.inParallel(
        [&] {
          for (;;) {
            const std::size_t piece = next_.fetch_add(1, std::memory_order_relaxed);
            if (piece >= count) return;
            // Its slot is free once the piece kSlots before it is put out.
            awaitChange(due_, [piece](std::size_t due) { return piece < due + kSlots; });
            makeInSlot(piece, 1, make);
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
              // The piece due is the worker's, and nothing is left to take.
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
    made_[slot].store(piece + 1, std::memory_order_release);
    made_[slot].notify_one();
  }

  void putOut(std::size_t due) {
    due_.store(due, std::memory_order_release);
    due_.notify_one();
  }

  // Waits until `ready(value)` holds: spinning for a short while, as the other thread usually
  // gets there within microseconds, and then asleep until the value changes. Were it to spin
  // on, a thread waiting for one that the system has put aside (with more threads than free
  // processors) would keep it aside for the rest of its time slice.
  template <class Ready>
  static void awaitChange(std::atomic<std::size_t>& value, Ready&& ready) {
    constexpr auto kSpinTime = std::chrono::microseconds(50);
    std::size_t seen = value.load(std::memory_order_acquire);
    if (ready(seen)) return;
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    do {
      for (int spin = 0; spin < 64; ++spin) {
        Worker::pause();
        seen = value.load(std::memory_order_acquire);
        if (ready(seen)) return;
      }
    } while (std::chrono::steady_clock::now() < spinUntil);
    while (!ready(seen)) {
      value.wait(seen, std::memory_order_acquire);
      seen = value.load(std::memory_order_acquire);
    }
  }

  std::size_t slotChars_;
  LargeBuffer<char> text_;
  std::size_t ends_[kSlots] = {};
  // Piece + 1 once a piece's text is in its slot.
  std::atomic<std::size_t> made_[kSlots] = {};
  // The first piece not yet taken, and the first not yet put out.
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> due_{0};
};

}  // namespace facetor
