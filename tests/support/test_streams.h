#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dxf/byte_source.h"
#include "facetor/facetor.h"

namespace facetor::testing {

/// What a ChangingSource saw; it outlives the source, which its reader owns and may close.
struct ReadLog {
  int rewinds = 0;
  int readThroughs = 0;  // runs of reads, each from the first byte on
};

/// A drawing in memory that can change behind the reader's back, as a file rewritten during a
/// run would. Every run of reads from the first byte on is one read-through, however often the
/// reader rewinds in between: the first `firstReadThroughs` read-throughs get `first`, every
/// later one gets `later`.
class ChangingSource : public ByteSource {
 public:
  ChangingSource(std::string first, int firstReadThroughs, std::string later,
                 ReadLog* log = nullptr)
      : first_(std::move(first)),
        later_(std::move(later)),
        firstReadThroughs_(firstReadThroughs),
        log_(log != nullptr ? log : &ownLog_) {}

  /// A drawing that never changes.
  explicit ChangingSource(std::string text, ReadLog* log = nullptr)
      : ChangingSource(text, 0, text, log) {}

  std::size_t read(char* data, std::size_t size) override {
    if (!reading_) {
      reading_ = true;
      current_ = log_->readThroughs++ < firstReadThroughs_ ? &first_ : &later_;
    }
    std::size_t part = std::min(size, current_->size() - position_);
    std::memcpy(data, current_->data() + position_, part);
    position_ += part;
    return part;
  }

  void rewind() override {
    ++log_->rewinds;
    reading_ = false;
    position_ = 0;
  }

 private:
  std::string first_;
  std::string later_;
  int firstReadThroughs_;
  ReadLog ownLog_;
  ReadLog* log_;
  const std::string* current_ = nullptr;
  std::size_t position_ = 0;
  bool reading_ = false;
};

/// A drawing in memory handed out a few bytes a read, so that a reader never has a whole
/// face at hand and reads every line on its own; otherwise a MemorySource.
class TricklingSource : public MemorySource {
 public:
  static constexpr std::size_t kBytesPerRead = 7;

  explicit TricklingSource(std::string_view bytes) : MemorySource(bytes), bytes_(bytes) {}

  std::size_t read(char* data, std::size_t size) override {
    return MemorySource::read(data, std::min(size, kBytesPerRead));
  }
  std::unique_ptr<ByteSource> reopen() override {
    return std::make_unique<TricklingSource>(bytes_);
  }

 private:
  std::string_view bytes_;
};

/// A sink that keeps the first `capacity` bytes, as a disk that fills up does: a write that
/// does not fit keeps what fits and is refused, and so is every write after it.
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(std::size_t capacity) : capacity_(capacity) {}

  bool write(const char* data, std::size_t size) override {
    ++writes;
    if (refused) ++offeredAfterRefusal;
    std::size_t room = capacity_ - text.size();
    text.append(data, std::min(size, room));
    refused = refused || size > room;
    return size <= room;
  }

  std::string text;
  int writes = 0;
  bool refused = false;
  int offeredAfterRefusal = 0;

 private:
  std::size_t capacity_;
};

}  // namespace facetor::testing
