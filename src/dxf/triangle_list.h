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
    return chunks_.back() + kFloats * used_++;
  }
  std::int64_t size() const { return count_; }

  /// The triangle at `index` (below size()).
  const float* at(std::int64_t index) const {
    // Chunk k holds kFirstChunk << k triangles until kLargestChunk, then kLargestChunk each.
    auto i = static_cast<std::uint64_t>(index);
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
    return chunks_[chunk] + kFloats * static_cast<std::size_t>(i - start);
  }

  /// Calls onChunk(const float* triangles, std::size_t count) for every run of triangles held
  /// one after the other, in order.
  template <class OnChunk>
  void forEachChunk(OnChunk&& onChunk) const {
    std::int64_t left = count_;
    std::size_t size = kFirstChunk;
    for (const float* chunk : chunks_) {
      const auto n =
          static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(size)));
      if (n != 0) onChunk(chunk, n);
      left -= static_cast<std::int64_t>(n);
      size = std::min(size * 2, kLargestChunk);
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
  static constexpr std::size_t kFirstChunk = 16;
  static constexpr std::size_t kLargestChunk = 8192;

  void grow() {
    capacity_ = capacity_ == 0 ? kFirstChunk : std::min(capacity_ * 2, kLargestChunk);
    if (pool_ != nullptr) {
      chunks_.push_back(pool_->take(kFloats * capacity_));
    } else {
      owned_.emplace_back(new float[kFloats * capacity_]);
      chunks_.push_back(owned_.back().get());
    }
    used_ = 0;
  }

  TriangleChunkPool* pool_ = nullptr;
  std::vector<float*> chunks_;
  std::vector<std::unique_ptr<float[]>> owned_;  // the chunks of a list without a pool
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace facetor
