#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "dxf/byte_source.h"

namespace facetor {

/// The bytes read from a drawing by a source and every reader reopened from it, and who hears
/// of them.
struct ReadCount {
  std::atomic<std::int64_t> bytes{0};
  std::int64_t total = 0;  // the drawing's size, 0 when unknown
  /// Cleared once the first reading is over: the passes that follow read parts again.
  std::atomic<bool> reading{true};
  /// Told the bytes read and the total, on the thread of the first reader only.
  std::function<void(std::int64_t bytes, std::int64_t total)> report;
};

/// A source that counts what it reads into a ReadCount and, while the first reading lasts,
/// reports it every kStep bytes, as it reads or as tellProgress() asks. Readers reopened from
/// it count into the same ReadCount but never report, so the report always comes on the thread
/// that opened the drawing.
class CountingSource : public ByteSource {
 public:
  static constexpr std::int64_t kStep = 4 << 20;

  CountingSource(std::unique_ptr<ByteSource> inner, std::shared_ptr<ReadCount> count,
                 bool reports = true)
      : inner_(std::move(inner)), count_(std::move(count)), reports_(reports) {}

  std::size_t read(char* data, std::size_t size) override {
    std::size_t got = inner_->read(data, size);
    reportIfDue(count_->bytes.fetch_add(static_cast<std::int64_t>(got)) +
                static_cast<std::int64_t>(got));
    return got;
  }
  void tellProgress() override { reportIfDue(count_->bytes.load()); }
  void rewind() override { inner_->rewind(); }
  bool seek(std::int64_t position) override { return inner_->seek(position); }
  std::optional<SourceStamp> stamp() override { return inner_->stamp(); }
  std::unique_ptr<ByteSource> reopen() override {
    std::unique_ptr<ByteSource> second = inner_->reopen();
    if (second == nullptr) return nullptr;
    return std::make_unique<CountingSource>(std::move(second), count_, false);
  }

 private:
  void reportIfDue(std::int64_t bytes) {
    if (reports_ && bytes >= nextReport_ && count_->reading.load() && count_->report) {
      nextReport_ = bytes + kStep;
      count_->report(bytes, count_->total);
    }
  }

  std::unique_ptr<ByteSource> inner_;
  std::shared_ptr<ReadCount> count_;
  bool reports_;
  std::int64_t nextReport_ = kStep;
};

}  // namespace facetor
