#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dxf/byte_source.h"
#include "dxf/line_reader.h"

namespace facetor {

/// The first bytes of a binary DXF file.
inline constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

/// Reads a DXF drawing as group code/value pairs, whether it is written as text (a code line,
/// then a value line) or in the binary form (the sentinel, then codes of one or two bytes and
/// values whose form the code decides). Values are converted only when asked for.
class GroupPairReader {
 public:
  enum class Step { Pair, End, BadCode, Cut };

  /// Reads from the start of `source`; the sentinel decides the form.
  explicit GroupPairReader(std::unique_ptr<ByteSource> source);
  ~GroupPairReader();
  GroupPairReader(const GroupPairReader&) = delete;
  GroupPairReader& operator=(const GroupPairReader&) = delete;

  /// Reads the next pair. End: no pair is left. BadCode: a text code line that is not an
  /// integer. Cut: the drawing ends inside a pair.
  Step next();

  bool binary() const { return binary_; }
  std::int32_t code() const { return code_; }

  /// The value as text: the value line of a text drawing, the string of a binary one (empty for
  /// numbers). At most kKeptChars characters.
  std::string_view text() const { return text_; }
  /// The value as a number. False, and `out` untouched, when it holds none.
  bool real(double& out) const;
  bool real(float& out) const;
  bool integer(std::int32_t& out) const;

  /// The text after the last pair read that is already in the reader's block, for a caller
  /// that reads a run of pairs itself; empty for a binary drawing.
  std::string_view ahead() const { return binary_ ? std::string_view() : lines_->ahead(); }
  /// Goes on after `pairs` whole pairs that the caller read from ahead(), `bytes` in all with
  /// their line ends, as if next() had read them: the last of them, of code `code` and value
  /// line `last`, is the current pair.
  void skipAhead(std::size_t bytes, std::int32_t pairs, std::int32_t code, std::string_view last) {
    lines_->skipAhead(bytes, 2 * pairs, last);
    code_ = code;
    text_ = lines_->line();
  }

  /// Where the reader stands, as the document's summary counts it: the lines read of a text
  /// drawing, the pairs read of a binary one (saturating at the largest 32-bit integer).
  std::int32_t count() const;
  /// Where the last pair started, in bytes from the start of the file.
  std::int64_t pairOffset() const { return pairOffset_; }

  /// Continues a text drawing at byte `position`, the start of a code line, as line
  /// `lineNo` + 1; false, with nothing changed, when the drawing cannot be read out of order.
  bool seekText(std::int64_t position, std::int32_t lineNo) {
    return !binary_ && lines_->seek(position, lineNo);
  }
  /// A second reader of the drawing's bytes, from their start; null when there is none.
  std::unique_ptr<ByteSource> reopen() { return binary_ ? nullptr : lines_->reopen(); }
  /// Tells how far this reader and those of the readers reopened from it have got
  /// (ByteSource).
  void tellProgress() {
    if (!binary_) lines_->tellProgress();
  }
  /// What tells whether the drawing changed while it was read; none when it cannot tell.
  std::optional<SourceStamp> stamp() { return binary_ ? std::nullopt : lines_->stamp(); }

  static constexpr std::size_t kKeptChars = 1024;

 private:
  Step nextText();
  Step nextBinary();
  bool ensure(std::size_t bytes);
  bool readBinaryString();
  bool readFixed(std::size_t bytes);

  enum class ValueKind { Text, Real, Integer };

  std::unique_ptr<ByteSource> source_;
  bool binary_ = false;
  std::int32_t code_ = 0;
  std::string_view text_;
  ValueKind kind_ = ValueKind::Text;
  double realValue_ = 0;
  std::int64_t intValue_ = 0;

  // Text drawings.
  std::unique_ptr<LineReader> lines_;

  // Binary drawings.
  bool oneByteCodes_ = false;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::int64_t blockOffset_ = 0;  // file offset of block_[0]
  std::int64_t pairOffset_ = 0;
  std::int64_t pairs_ = 0;
  std::string spill_;
};

}  // namespace facetor
