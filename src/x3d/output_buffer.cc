#include "x3d/output_buffer.h"

#include <algorithm>
#include <cstring>

#include "x3d/number_text.h"

namespace facetor {

OutputBuffer::OutputBuffer(ByteSink& sink) : sink_(sink), buffer_(kBufferBytes) {}

void OutputBuffer::write(std::string_view text) {
  // Long text goes to the sink as it stands, after what the buffer holds, rather than through
  // the buffer.
  if (text.size() >= kDirectBytes) {
    flush();
    if (!failed_) failed_ = !sink_.write(text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    if (used_ == kBufferBytes) flush();
    std::size_t part = std::min(text.size(), kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, text.data(), part);
    used_ += part;
    text.remove_prefix(part);
  }
}

void OutputBuffer::writeInt(std::int64_t value) { commit(formatInt(reserve(kNumberChars), value)); }

void OutputBuffer::writeFixed(double value, int decimals) {
  commit(formatFixed(reserve(kNumberChars), value, decimals));
}

void OutputBuffer::flush() {
  if (used_ != 0 && !failed_) failed_ = !sink_.write(buffer_.get(), used_);
  used_ = 0;
}

bool OutputBuffer::finish() {
  flush();
  return !failed_;
}

}  // namespace facetor
