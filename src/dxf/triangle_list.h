#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "memory/large_pages.h"

namespace facetor {

/// Memory for the chunks of many triangle lists, taken a few megabytes of large pages at a
/// time and given back all at once with the pool: the lists of a drawing's colors fill it
/// from start to end, a page fault every 2 MiB rather than every 4 KiB.
class TriangleChunkPool {
 public:
  TriangleChunkPool() = default;
  TriangleChunkPool(const TriangleChunkPool&) = delete;
  TriangleChunkPool& operator=(const TriangleChunkPool&) = delete;

  /// Room for `floats` floats, kept until the pool goes.
  float* take(std::size_t floats) {
    if (floats > left_) {
      const std::size_t slab = std::max(floats, kSlabFloats);
      slabs_.emplace_back(slab);
      next_ = slabs_.back().get();
      left_ = slab;
    }
    float* chunk = next_;
    next_ += floats;
    left_ -= floats;
    return chunk;
  }

 private:
  static constexpr std::size_t kSlabFloats = 2 * kLargePageBytes / sizeof(float);

  std::vector<LargeBuffer<float>> slabs_;
  float* next_ = nullptr;
  std::size_t left_ = 0;
};

/// Triangles in the order they were added, each three corners of x, y, z as floats, kept in
/// chunks that never move: 36 bytes a triangle, and no copy as the list grows.
class TriangleList {
 public:
  static constexpr std::size_t kFloats = 9;

  TriangleList() = default;
  /// A list whose chunks come from `pool`, which outlives it.
  explicit TriangleList(TriangleChunkPool* pool) : pool_(pool) {}

  /// Room for one more triangle, to be filled with its nine floats.
  float* add() {
    if (used_ == capacity_) grow();
    ++count_;
    ++chunks_.back().count;
    return chunks_.back().triangles + kFloats * used_++;
  }
  std::int64_t size() const { return count_; }

  /// Moves the triangles of `later`, a list of the same kind (pooled or not), after this
  /// list's, without copying them: its chunks become this list's, and its pool or its own
  /// chunks must outlive this list. Later triangles go into the rest of its last chunk.
  void append(TriangleList&& later) {
    if (later.count_ == 0) return;
    appended_ = true;
    chunks_.insert(chunks_.end(), later.chunks_.begin(), later.chunks_.end());
    for (auto& owned : later.owned_) owned_.push_back(std::move(owned));
    count_ += later.count_;
    capacity_ = later.capacity_;
    used_ = later.used_;
    later = TriangleList(later.pool_);
  }

  /// The triangle at `index` (below size()).
  const float* at(std::int64_t index) const {
    auto i = static_cast<std::uint64_t>(index);
    if (appended_) {
      for (const Chunk& chunk : chunks_) {
        if (i < chunk.count) return chunk.triangles + kFloats * static_cast<std::size_t>(i);
        i -= chunk.count;
      }
    }
    // Chunk k holds kFirstChunk << k triangles until kLargestChunk, then kLargestChunk each.
    std::size_t chunk = 0;
    std::uint64_t start = 0;
    std::uint64_t size = kFirstChunk;
    while (i >= start + size && size < kLargestChunk) {
      start += size;
      size *= 2;
      ++chunk;
    }
    if (i >= start + size) {
      std::uint64_t more = (i - start) / kLargestChunk;
      chunk += static_cast<std::size_t>(more);
      start += more * kLargestChunk;
    }
    return chunks_[chunk].triangles + kFloats * static_cast<std::size_t>(i - start);
  }

  /// Calls onChunk(const float* triangles, std::size_t count) for every run of triangles held
  /// one after the other, in order.
  template <class OnChunk>
  void forEachChunk(OnChunk&& onChunk) const {
    for (const Chunk& chunk : chunks_) {
      if (chunk.count != 0) onChunk(static_cast<const float*>(chunk.triangles), chunk.count);
    }
  }

  /// Calls onTriangle(const float*) for every triangle in order.
  template <class OnTriangle>
  void forEach(OnTriangle&& onTriangle) const {
    forEachChunk([&onTriangle](const float* triangles, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) onTriangle(triangles + kFloats * i);
    });
  }

 private:
  static constexpr std::size_t kFirstChunk = 256;
  static constexpr std::size_t kLargestChunk = 2048;

  struct Chunk {
    float* triangles;
    std::size_t count;  // the triangles it holds
  };

  void grow() {
    capacity_ = capacity_ == 0 ? kFirstChunk : std::min(capacity_ * 2, kLargestChunk);
    if (pool_ != nullptr) {
      chunks_.push_back({pool_->take(kFloats * capacity_), 0});
    } else {
      owned_.emplace_back(new float[kFloats * capacity_]);
      chunks_.push_back({owned_.back().get(), 0});
    }
    used_ = 0;
  }

  TriangleChunkPool* pool_ = nullptr;
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<float[]>> owned_;  // the chunks of a list without a pool
  std::size_t capacity_ = 0;  // of the last chunk
  std::size_t used_ = 0;      // of the last chunk
  std::int64_t count_ = 0;
  bool appended_ = false;  // chunks no longer double in size from the first on
};

}  // namespace facetor
