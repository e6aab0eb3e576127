#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dxf/byte_source.h"
#include "memory/large_pages.h"

namespace facetor {

/// Reads a text file one physical line at a time through a large block buffer. A line ends at
/// LF or CR LF; the line end is not part of the line. No allocation happens per line and
/// memory stays the same whatever the length of the lines or of the file.
class LineReader {
 public:
  /// `maxKept` is how many characters of a line are kept; the rest of a longer line is read
  /// and dropped, so that the next read still starts at the next physical line.
  explicit LineReader(std::size_t maxKept, std::size_t blockSize = kDefaultBlockSize);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// Reads from `source` from its first line on. Any earlier source is closed.
  void attach(std::unique_ptr<ByteSource> source);
  /// Opens the file at `path` for reading; false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool isOpen() const { return source_ != nullptr; }

  /// Back to the first line; clears the end-of-file indicator and the line count.
  void restart();

  /// The byte position of the next line: where the line after the last one delivered starts.
  std::int64_t position() const { return blockStart_ + (cur_ - block_.get()); }
  /// Continues at byte `position`, a line start found by position() in an earlier scan of the
  /// same source, as line number `lineNo` + 1; clears the end-of-file indicator. False when the
  /// source cannot be read out of order.
  bool seek(std::int64_t position, std::int32_t lineNo);
  /// Sets the line count, as at the end of a scan whose lines were not all read.
  void setLineNo(std::int32_t lineNo) { lineNo_ = lineNo; }
  /// A second reader of the source's bytes; null when it has none.
  std::unique_ptr<ByteSource> reopen() { return source_ != nullptr ? source_->reopen() : nullptr; }
  /// Tells how far the source and the readers reopened from it have got (ByteSource).
  void tellProgress() {
    if (source_ != nullptr) source_->tellProgress();
  }
  /// The source's stamp; none without a source or when it cannot tell.
  std::optional<SourceStamp> stamp() {
    return source_ != nullptr ? source_->stamp() : std::nullopt;
  }

  /// One read attempt; it always adds 1 to `lineNo`. Returns true when a line was delivered.
  /// A read that runs into the end of the file (no line left, or a last line without a line
  /// end) sets the end-of-file indicator; a read that delivers nothing keeps the last line.
  /// The usual case, a line feed already found in the block, is inline.
  bool readLine() {
    if (lineNo_ < std::numeric_limits<std::int32_t>::max()) ++lineNo_;
    if (lineFeeds_ == 0 && !scanChunks()) return readLineNearBlockEnd();
    const char* newline = chunk_ + std::countr_zero(lineFeeds_);
    lineFeeds_ &= lineFeeds_ - 1;
    deliver(newline);
    return true;
  }

  /// The bytes of the block from the next line on, for a caller that reads a run of lines
  /// itself; the last of them may be cut off by the end of the block.
  std::string_view ahead() const { return {cur_, static_cast<std::size_t>(end_ - cur_)}; }
  /// Goes on after `lines` whole lines that the caller read from ahead(), `bytes` in all with
  /// their line ends, as if they had been read one by one; `last` is the last of them without
  /// its line end.
  void skipAhead(std::size_t bytes, std::int32_t lines, std::string_view last) {
    cur_ += bytes;
    scanned_ = cur_;
    lineFeeds_ = 0;
    lineNo_ = lineNo_ > std::numeric_limits<std::int32_t>::max() - lines
                  ? std::numeric_limits<std::int32_t>::max()
                  : lineNo_ + lines;
    line_ = last.substr(0, maxKept_);
    lineInBlock_ = true;
  }

  /// The last line delivered, at most `maxKept` characters, valid until the next read.
  std::string_view line() const { return line_; }
  /// True when the kLineSlack bytes from the start of line() may be read, also where the line
  /// is shorter (the bytes after it hold anything), for readers that load a word at a time.
  bool lineHasSlack() const { return lineInBlock_; }
  static constexpr std::size_t kLineSlack = 16;
  bool atFileEnd() const { return atEnd_; }
  std::int32_t lineNo() const { return lineNo_; }

  /// With its slack a quarter megabyte: an eighth of a large page, which the readers share.
  static constexpr std::size_t kDefaultBlockSize = (std::size_t{1} << 18) - kLineSlack;
  /// The least block taken for a small source.
  static constexpr std::size_t kLeastBlock = std::size_t{4} << 10;
  /// A `maxKept` that keeps every line whole.
  static constexpr std::size_t kWholeLines = static_cast<std::size_t>(-1);

 private:
  bool scanChunks();
  bool readLineNearBlockEnd();
  bool readLineAcrossBlocks();
  bool refill();
  // Delivers the line from cur_ to `newline`, the line feed that ends it.
  void deliver(const char* newline) {
    std::size_t length = static_cast<std::size_t>(newline - cur_);
    if (length != 0 && newline[-1] == '\r') --length;
    line_ = std::string_view(cur_, std::min(length, maxKept_));
    lineInBlock_ = true;
    cur_ = newline + 1;
  }

  std::unique_ptr<ByteSource> source_;
  std::size_t maxKept_;
  std::size_t spillLimit_;
  // Made when a source is attached: the source's size where that is less than blockLimit_.
  LargeBuffer<char> block_;
  std::size_t blockSize_ = 0;
  std::size_t blockLimit_;
  const char* cur_ = nullptr;
  const char* end_ = nullptr;
  std::int64_t blockStart_ = 0;  // the byte position of block_[0] in the source
  // Line feeds are looked for 64 bytes at a time, up to scanned_: bit i of lineFeeds_ is set
  // when chunk_[i] is a line feed not yet delivered, and every line feed between cur_ and
  // scanned_ has its bit there. Most lines are a few characters long, and taking the next line
  // feed from the mask costs less than a search that starts anew at every line.
  const char* scanned_ = nullptr;
  const char* chunk_ = nullptr;
  std::uint64_t lineFeeds_ = 0;
  std::string spill_;  // a line that spans blocks, at most spillLimit_ characters
  std::string held_;   // the last line, when its block is about to be refilled
  std::string_view line_;
  bool lineInBlock_ = false;  // line_ lies in block_, whose bytes read have kLineSlack more
  bool atEnd_ = false;
  std::int32_t lineNo_ = 0;
};

}  // namespace facetor
