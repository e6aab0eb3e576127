#pragma once

// The twelve corner pairs of the usual 3DFACE, read at once from text already in a reader's
// block rather than a line at a time: code lines 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33
// in that order, each followed by a short value line. Both readers of text drawings take this
// way for the faces that allow it, and their line by line reading for any other.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "simd/sse2.h"

namespace facetor {

/// The longest value line a corner run reads, its line end included.
inline constexpr std::size_t kCornerRunValueChars = 64;

/// The first line feed among the kCornerRunValueChars bytes at `p`, null when there is none.
/// Sixteen bytes are looked at in one piece, so that the usual value, whose length varies
/// from line to line by a character or two, is found without a branch on its length.
inline const char* lineFeedInCornerValue(const char* p) {
#if defined(FACETOR_SSE2)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (std::size_t at = 0; at < kCornerRunValueChars; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
    if (found != 0) return p + at + std::countr_zero(found);
  }
  return nullptr;
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    auto zerosAt = [p](std::size_t at) {
      std::uint64_t word = 0;
      std::memcpy(&word, p + at, sizeof word);
      word ^= kOnes * '\n';
      // The lowest byte flagged is the first zero byte (a borrow only flags bytes above one).
      return (word - kOnes) & ~word & kHighBits;
    };
    for (std::size_t at = 0; at < kCornerRunValueChars; at += 16) {
      const std::uint64_t first = zerosAt(at);
      const std::uint64_t second = zerosAt(at + 8);
      if ((first | second) != 0) {
        const int bit = first != 0 ? std::countr_zero(first) : 64 + std::countr_zero(second);
        return p + at + bit / 8;
      }
    }
    return nullptr;
  } else {
    return static_cast<const char*>(std::memchr(p, '\n', kCornerRunValueChars));
  }
#endif
}

/// What a corner run read: its bytes, line ends included, and its last value line.
struct CornerRun {
  std::size_t bytes = 0;
  std::string_view last;
};

/// Reads the corner run at the start of `text`: each code line holds the code's two digits
/// after at most `blanks` spaces, and ends in LF or CR LF, all twelve as the first does; each
/// value line, its CR dropped, is given to `readValue(line, corner, axis)`, which tells whether
/// it took it. The run must lie whole in `text` with room for a full value line after each
/// code line. Returns a run of no bytes, having read only what readValue was given, at the
/// first line that differs.
template <class ReadValue>
CornerRun readCornerRun(std::string_view text, std::size_t blanks, ReadValue&& readValue) {
  if constexpr (std::endian::native != std::endian::little) return {};
  const char* p = text.data();
  const char* const end = p + text.size();
  // The first code line, "10", tells the blanks and the line end of all twelve: each is then
  // compared whole, as one word, with that line and its own two digits.
  constexpr std::size_t kMostCodeChars = 8;
  if (text.size() < kMostCodeChars) return {};
  std::size_t before = 0;
  while (before < blanks && before < 4 && p[before] == ' ') ++before;
  const std::size_t cr = p[before + 2] == '\r';
  if (p[before + 2 + cr] != '\n') return {};
  const std::size_t codeChars = before + 3 + cr;
  const std::uint64_t inLine = ~std::uint64_t{0} >> (64 - 8 * codeChars);
  const unsigned digitsAt = 8 * static_cast<unsigned>(before);
  std::uint64_t form = 0;
  std::memcpy(&form, p, codeChars);
  form &= ~(std::uint64_t{0xFFFF} << digitsAt);
  std::string_view line;
  for (std::size_t corner = 0; corner < 4; ++corner) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // Room for the code line and for a value line of kCornerRunValueChars.
      if (end - p < static_cast<std::ptrdiff_t>(kMostCodeChars + kCornerRunValueChars)) return {};
      std::uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t digits =
          static_cast<std::uint64_t>('1' + axis) | static_cast<std::uint64_t>('0' + corner) << 8;
      if (((word ^ (form | digits << digitsAt)) & inLine) != 0) return {};
      p += codeChars;
      const char* lineFeed = lineFeedInCornerValue(p);
      if (lineFeed == nullptr) return {};
      line = std::string_view(p, static_cast<std::size_t>(lineFeed - p));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!readValue(line, corner, axis)) return {};
      p = lineFeed + 1;
    }
  }
  return {static_cast<std::size_t>(p - text.data()), line};
}

}  // namespace facetor
