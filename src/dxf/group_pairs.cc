/*
 * Turns the bytes of a DXF drawing into a stream of group code and value pairs, choosing the text
 * or the binary path once, when the reader is built. next() moves on by one pair and leaves its
 * code and raw value in members; real() and integer() convert that value on request, so they
 * answer for the current pair. The text path leaves buffering to a LineReader. The binary path
 * keeps a sliding window, block_ from pos_ to end_, which ensure() refills, while blockOffset_ +
 * pos_ stays the file offset of the next unread byte.
 */
#include "dxf/group_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dxf/numbers.h"

namespace facetor {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A code line: an integer between blanks and nothing else.
bool readCodeLine(std::string_view line, std::int32_t& code) {
  // The usual line: up to three digits, right-aligned by blanks.
  if (!line.empty() && line.size() <= 3 && line.back() >= '0' && line.back() <= '9') {
    // The last character is known to be a digit, so skipping blanks needs no bounds check. " 10"
    // gives 10 here; "1 0" stops at the inner blank and falls through to the general reading,
    // which rejects it.
    std::int32_t value = 0;
    std::size_t i = 0;
    while (line[i] == ' ') ++i;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
      value = value * 10 + (line[i] - '0');
    if (i == line.size()) {
      code = value;
      return true;
    }
  }
  std::size_t i = 0;
  while (i < line.size() && isSpace(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
    // Adding stops once value has ten digits, so it never exceeds 9,999,999,999 and cannot
    // overflow. Further digits are still consumed and counted, so that a long number remains a
    // valid code line.
    if (value < 1'000'000'000) value = value * 10 + (line[i] - '0');
  }
  while (i < line.size() && isSpace(line[i])) ++i;
  if (digits == 0 || i != line.size()) return false;
  // Clamped before the sign is applied: 9999999999 becomes 2147483647, and its negative
  // -2147483647, both of which fit.
  value = std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max());
  code = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

enum class BinaryValue { String, Chunk, Byte, Int16, Int32, Int64, Double };

bool in(std::int32_t code, std::int32_t first, std::int32_t last) {
  return code >= first && code <= last;
}

// A binary pair carries no mark of its value's type or size, so the code alone decides how many
// bytes follow. A code put in the wrong class would make the reader take later pairs from the
// wrong offset.
BinaryValue binaryValueOf(std::int32_t code) {
  if (in(code, 310, 319) || code == 1004) return BinaryValue::Chunk;
  if (in(code, 290, 299)) return BinaryValue::Byte;
  if (in(code, 60, 79) || in(code, 170, 179) || in(code, 270, 289) || in(code, 370, 389) ||
      in(code, 400, 409) || in(code, 1060, 1070)) {
    return BinaryValue::Int16;
  }
  if (in(code, 90, 99) || in(code, 420, 429) || in(code, 440, 459) || code == 1071) {
    return BinaryValue::Int32;
  }
  if (in(code, 160, 169)) return BinaryValue::Int64;
  if (in(code, 10, 59) || in(code, 110, 149) || in(code, 210, 239) || in(code, 460, 469) ||
      in(code, 1010, 1059)) {
    return BinaryValue::Double;
  }
  return BinaryValue::String;
}

std::uint64_t littleEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  // Goes from the last byte to the first, so the bytes 2F 04 give 0x042F, which is 1071. The cast
  // to unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher bits.
  for (int i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
  return value;
}

template <class Int>
Int clampTo(std::int64_t value) {
  return static_cast<Int>(std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(),
                                                   std::numeric_limits<Int>::max()));
}

}  // namespace

GroupPairReader::GroupPairReader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
  // The sentinel is looked for in the first bytes alone: a text drawing's line reader reads
  // from the start again, into a block of its own.
  char sniffed[kBinaryDxfSentinel.size()];
  const std::size_t got = source_->read(sniffed, sizeof sniffed);
  binary_ =
      got == sizeof sniffed && std::memcmp(sniffed, kBinaryDxfSentinel.data(), sizeof sniffed) == 0;
  if (!binary_) {
    lines_ = std::make_unique<LineReader>(kKeptChars);
    lines_->attach(std::move(source_));
    return;
  }
  block_.reset(new char[kBlockBytes]);
  std::memcpy(block_.get(), sniffed, got);
  end_ = got + source_->read(block_.get() + got, kBlockBytes - got);
  // Codes take one byte (255 escaping a two-byte code) up to R12 and two bytes later, as the
  // header's $ACADVER says. Without it, the first pair tells: code 0 in two bytes starts with
  // two zero bytes, in one byte with a zero and the first letter of its name.
  std::string_view head(block_.get(), std::min<std::size_t>(end_, 1024));
  std::size_t at = head.find("$ACADVER", kBinaryDxfSentinel.size());
  oneByteCodes_ =
      head.size() > kBinaryDxfSentinel.size() + 1 && head[kBinaryDxfSentinel.size() + 1] != '\0';
  if (at != std::string_view::npos && at + 17 <= head.size()) {
    // The name and its zero byte take 9 bytes, then comes code 1. With one-byte codes the version
    // starts at at + 10; with two-byte codes that position holds the code's high zero byte, and
    // the version starts one later. The bound of 17 covers the later start plus six characters.
    std::size_t version = at + 10;
    if (head[version] != 'A') ++version;
    // The comparison is by characters: "AC1009" passes and "AC1015" does not.
    oneByteCodes_ = head.substr(version, 6) <= "AC1009";
  }
  pos_ = kBinaryDxfSentinel.size();
}

GroupPairReader::~GroupPairReader() = default;

std::int32_t GroupPairReader::count() const {
  if (!binary_) return lines_->lineNo();
  return clampTo<std::int32_t>(pairs_);
}

GroupPairReader::Step GroupPairReader::next() { return binary_ ? nextBinary() : nextText(); }

GroupPairReader::Step GroupPairReader::nextText() {
  pairOffset_ = lines_->position();
  if (!lines_->readLine()) return Step::End;
  std::string_view line = lines_->line();
  if (lines_->lineNo() == 1 && line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  // A bad code line leaves code_ as it was, and the line after it is not read.
  if (!readCodeLine(line, code_)) return Step::BadCode;
  if (!lines_->readLine()) return Step::Cut;
  text_ = lines_->line();
  return Step::Pair;
}

// Makes `bytes` unread bytes contiguous from pos_, or returns false when the source ends first.
// With 4 bytes left at pos_ 262140 and 8 wanted, those 4 move to the front, blockOffset_ grows by
// 262140 and reading goes on behind them. `bytes` must not exceed kBlockBytes. Moving the block
// invalidates pointers and views into it, so callers take block_.get() + pos_ afresh afterwards.
bool GroupPairReader::ensure(std::size_t bytes) {
  if (end_ - pos_ >= bytes) return true;
  std::memmove(block_.get(), block_.get() + pos_, end_ - pos_);
  blockOffset_ += static_cast<std::int64_t>(pos_);
  end_ -= pos_;
  pos_ = 0;
  while (end_ < bytes) {
    std::size_t got = source_->read(block_.get() + end_, kBlockBytes - end_);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

// Reads up to the terminating zero byte, and fails if the source ends before one. pos_ passes the
// whole string even where text_ keeps just its first kKeptChars characters. text_ usually points
// into block_, so it holds until the next pair is read.
bool GroupPairReader::readBinaryString() {
  spill_.clear();
  bool spilled = false;
  for (;;) {
    const char* start = block_.get() + pos_;
    auto* nul = static_cast<const char*>(std::memchr(start, '\0', end_ - pos_));
    if (nul != nullptr) {
      std::size_t length = static_cast<std::size_t>(nul - start);
      if (spilled) {
        // spill_ never grows past kKeptChars, so this subtraction cannot wrap; once it is full,
        // nothing more is appended.
        spill_.append(start, std::min(length, kKeptChars - spill_.size()));
        text_ = spill_;
      } else {
        text_ = std::string_view(start, std::min(length, kKeptChars));
      }
      pos_ += length + 1;
      return true;
    }
    if (pos_ != 0) {
      // Room for the rest of the string: the block starts again at the string.
      if (!ensure(end_ - pos_ + 1)) return false;
      continue;
    }
    // A string longer than the block: its kept start goes aside, the rest is passed over.
    spilled = true;
    spill_.append(start, std::min(end_, kKeptChars - spill_.size()));
    blockOffset_ += static_cast<std::int64_t>(end_);
    pos_ = end_ = 0;
    if (!ensure(1)) return false;
  }
}

// A number of `bytes` bytes, little-endian, as the integer value of the pair.
bool GroupPairReader::readFixed(std::size_t bytes) {
  if (!ensure(bytes)) return false;
  std::uint64_t raw = littleEndian(block_.get() + pos_, static_cast<int>(bytes));
  pos_ += bytes;
  switch (bytes) {
    case 1:
      intValue_ = static_cast<std::uint8_t>(raw);
      break;
    case 2:
      // Two- and four-byte values are signed, so FF FF gives -1, while a single byte stays within
      // 0 to 255.
      intValue_ = static_cast<std::int16_t>(raw);
      break;
    case 4:
      intValue_ = static_cast<std::int32_t>(raw);
      break;
    default:
      intValue_ = static_cast<std::int64_t>(raw);
      break;
  }
  return true;
}

GroupPairReader::Step GroupPairReader::nextBinary() {
  pairOffset_ = blockOffset_ + static_cast<std::int64_t>(pos_);
  // Running out here, between two pairs, is the regular end; running out anywhere later in the
  // pair is a cut.
  if (!ensure(1)) return Step::End;
  if (oneByteCodes_) {
    auto first = static_cast<unsigned char>(block_[pos_]);
    if (first == 255) {
      if (!ensure(3)) return Step::Cut;
      // After the escape byte 255, the bytes 2F 04 give code 1071.
      code_ = static_cast<std::int32_t>(littleEndian(block_.get() + pos_ + 1, 2));
      pos_ += 3;
    } else {
      code_ = first;
      pos_ += 1;
    }
  } else {
    if (!ensure(2)) return Step::Cut;
    code_ = static_cast<std::int32_t>(littleEndian(block_.get() + pos_, 2));
    pos_ += 2;
  }
  // Counted before the value is read, so a pair cut within its value is included in count().
  ++pairs_;
  text_ = {};
  kind_ = ValueKind::Integer;
  switch (binaryValueOf(code_)) {
    case BinaryValue::String:
      kind_ = ValueKind::Text;
      if (!readBinaryString()) return Step::Cut;
      break;
    case BinaryValue::Chunk: {
      kind_ = ValueKind::Text;
      if (!ensure(1)) return Step::Cut;
      // One length byte precedes the data, so a chunk takes at most 256 bytes and fits the block.
      // The data is passed over and text_ stays empty.
      std::size_t length = static_cast<unsigned char>(block_[pos_]);
      if (!ensure(1 + length)) return Step::Cut;
      pos_ += 1 + length;
      break;
    }
    case BinaryValue::Byte:
      if (!readFixed(1)) return Step::Cut;
      break;
    case BinaryValue::Int16:
      if (!readFixed(2)) return Step::Cut;
      break;
    case BinaryValue::Int32:
      if (!readFixed(4)) return Step::Cut;
      break;
    case BinaryValue::Int64:
      if (!readFixed(8)) return Step::Cut;
      break;
    case BinaryValue::Double: {
      if (!ensure(8)) return Step::Cut;
      std::uint64_t raw = littleEndian(block_.get() + pos_, 8);
      pos_ += 8;
      // Copies the bit pattern instead of converting the integer's value.
      std::memcpy(&realValue_, &raw, sizeof realValue_);
      kind_ = ValueKind::Real;
      break;
    }
  }
  return Step::Pair;
}

bool GroupPairReader::real(double& out) const {
  if (!binary_) {
    // The value line is the last line read: the usual coordinate takes the short way.
    if (lines_->lineHasSlack() && readShortDouble(text_.data(), text_.size(), out)) return true;
    // Reached when the short way is not open or does not accept the text, so this reading has the
    // last word.
    return readDouble(text_, out);
  }
  switch (kind_) {
    case ValueKind::Text:
      return readDouble(text_, out);
    case ValueKind::Integer:
      out = static_cast<double>(intValue_);
      return true;
    case ValueKind::Real:
      // NaN counts as no number. Infinities are clamped to the largest finite double, so a
      // successful call gives a finite value.
      if (std::isnan(realValue_)) return false;
      out = std::clamp(realValue_, -std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::max());
      return true;
  }
  return false;
}

bool GroupPairReader::real(float& out) const {
  if (!binary_) {
    if (lines_->lineHasSlack() && readShortFloat(text_.data(), text_.size(), out)) return true;
    return readFloat(text_, out);
  }
  double value = 0;
  if (!real(value)) return false;
  constexpr double kMax = std::numeric_limits<float>::max();
  // Clamped while still a double, because converting a value beyond float's range is undefined:
  // 1e300 becomes the largest float.
  out = static_cast<float>(std::clamp(value, -kMax, kMax));
  return true;
}

bool GroupPairReader::integer(std::int32_t& out) const {
  if (!binary_) return readInt(text_, out);
  switch (kind_) {
    case ValueKind::Text:
      return readInt(text_, out);
    case ValueKind::Integer:
      out = clampTo<std::int32_t>(intValue_);
      return true;
    case ValueKind::Real:
      // NaN has to be turned away first, since clamping would let it through to the cast. The
      // clamp then keeps the cast in range, and the fraction is dropped toward zero: 2.9 gives 2
      // and -2.9 gives -2.
      if (std::isnan(realValue_)) return false;
      out = static_cast<std::int32_t>(std::clamp(realValue_, -2147483648.0, 2147483647.0));
      return true;
  }
  return false;
}

}  // namespace facetor
