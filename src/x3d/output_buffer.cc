/*
 * Gathers text and formatted numbers in one block and hands the block to the sink when it is full
 * or when finish() is called. Numbers are formatted in place: reserve() gives the room, commit()
 * moves the end, and no other write may come between the two.
 */
#include "x3d/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "x3d/number_text.h"

namespace facetor {

OutputBuffer::OutputBuffer(ByteSink& sink)
    : sink_(sink), firstBuffer_(new char[kBufferBytes]), buffer_(firstBuffer_.get()) {}

void OutputBuffer::write(std::string_view text) {
  // Long text goes to the sink as it stands, after what the buffer holds, rather than through
  // the buffer.
  if (text.size() >= kDirectBytes) {
    flush();
    if (!failed_) failed_ = !sink_.write(text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    if (used_ >= limit_) makeRoom();
    std::size_t part = std::min(text.size(), limit_ - used_);
    std::memcpy(buffer_ + used_, text.data(), part);
    used_ += part;
    text.remove_prefix(part);
  }
}

void OutputBuffer::writeInt(std::int64_t value) { commit(formatInt(reserve(kNumberChars), value)); }

void OutputBuffer::writeFixed(double value, int decimals) {
  commit(formatFixed(reserve(kNumberChars), value, decimals));
}

void OutputBuffer::flush() {
  if (used_ != 0 && !failed_) failed_ = !sink_.write(buffer_, used_);
  used_ = 0;
}

void OutputBuffer::makeRoom() {
  flush();
  if (firstBuffer_ != nullptr) {
    // The flush above has left the buffer empty, so the change of block copies nothing.
    largeBuffer_ = LargeBuffer<char>(kBufferBytes);
    buffer_ = largeBuffer_.get();
    firstBuffer_.reset();
    limit_ = kBufferBytes;
  }
}

bool OutputBuffer::finish() {
  flush();
  return !failed_;
}

}  // namespace facetor
