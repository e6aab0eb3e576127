/*
 * Opens slabs of float storage, one of which a background thread can ready ahead of need.
 */
#include "dxf/triangle_list.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace facetor {

TriangleChunkPool::~TriangleChunkPool() {
  // Destroying a thread that is still joinable would terminate the program.
  if (preparing_.joinable()) preparing_.join();
}

void TriangleChunkPool::openSlab(std::size_t floats) {
  // The thread may still be working on the spare's memory.
  if (preparing_.joinable()) preparing_.join();
  // A request above kSlabFloats leaves the spare for a later slab.
  if (spare_ && floats <= kSlabFloats) {
    slabs_.push_back(std::move(spare_));
    spare_ = LargeBuffer<float>();
    left_ = kSlabFloats;
  } else {
    left_ = std::max(floats, kSlabFloats);
    slabs_.emplace_back(left_);
  }
  next_ = slabs_.back().get();
}

void TriangleChunkPool::prepareSpare() {
  spare_ = LargeBuffer<float>(kSlabFloats);
  try {
    preparing_ = std::thread(touchPages, spare_.get(), kSlabFloats * sizeof(float));
  } catch (const std::system_error&) {
    // Without a thread the pages are taken as the lists fill them.
  }
}

}  // namespace facetor
