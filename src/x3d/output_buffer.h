#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "facetor/facetor.h"
#include "memory/large_pages.h"

namespace facetor {

/// The document on its way into a sink, through one large buffer. Text goes into the sink
/// exactly as given, so line ends are written as CR LF by the caller. A write that fails is not
/// reported on the spot: the failure is kept, later text is dropped, and finish() reports it.
class OutputBuffer {
 public:
  static constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
  /// The text that the first block holds: a small document touches no more of the buffer.
  static constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
  /// Text from this long on goes to the sink as it stands rather than through the buffer.
  static constexpr std::size_t kDirectBytes = std::size_t{128} << 10;

  explicit OutputBuffer(ByteSink& sink);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void write(std::string_view text);
  /// Writes `value` in decimal.
  void writeInt(std::int64_t value);
  /// Writes `value` in fixed notation with `decimals` decimals; a zero has no minus sign.
  void writeFixed(double value, int decimals);

  /// Room for `bytes` (at most kBufferBytes) characters at the end of the text; what is put
  /// there counts once commit() is given its end.
  char* reserve(std::size_t bytes) {
    if (kBufferBytes - used_ < bytes || used_ >= limit_) makeRoom();
    return buffer_ + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

  /// True once the sink has refused a block.
  bool failed() const { return failed_; }

  /// Hands what the buffer holds to the sink. False when the sink refused any of the text.
  bool finish();

 private:
  void flush();
  // Flushes, and at the first flush moves the buffer into large pages.
  void makeRoom();

  ByteSink& sink_;
  // The buffer is in ordinary pages until its first flush, touched only as far as the text
  // reaches; a document that fills the first block is a large one, and the rest goes through
  // large pages.
  std::unique_ptr<char[]> firstBuffer_;
  LargeBuffer<char> largeBuffer_;
  char* buffer_;
  std::size_t limit_ = kFirstBlockBytes;  // the text after which the next write flushes
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace facetor
