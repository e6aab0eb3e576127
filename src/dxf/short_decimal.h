#pragma once

// The usual coordinate of a drawing, read without the general conversion: short enough to be
// read from one eight-byte load. Inline, so that the readers of corners take it in their loops.

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace facetor {
namespace short_decimal {

// The most usual coordinate of all, up to eight characters of digits with at most one point
// ("975.3125", "0.0", "12"), read eight bytes at a time into its digits as a whole number and
// the count of its decimals. With a point there are at most seven digits, below 2^24. False for
// any other text.
//
// `text` holds the `length` (1 to 8) characters in its low bytes, the first lowest; the bytes
// above them, whatever they hold, never count.
inline bool shortDigitsOf(std::uint64_t text, unsigned length, std::uint32_t& whole,
                          unsigned& decimals) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t inText = ~std::uint64_t{0} >> (64 - 8 * length);
  // The high bit of the first byte that is a point (a borrow only ever reaches bytes above it).
  const std::uint64_t points = text ^ (kOnes * '.');
  const std::uint64_t firstPoint = (points - kOnes) & ~points & kHighBits & inText;
  unsigned before = length;  // the characters before the point
  unsigned digitCount = length;
  if (firstPoint != 0) {
    before = static_cast<unsigned>(std::countr_zero(firstPoint)) / 8;
    digitCount = length - 1;
  }
  if (digitCount == 0) return false;
  // The digits without the point, moved up to end in the highest byte, with zero characters
  // in the bytes below them.
  const std::uint64_t below = ((std::uint64_t{1} << (4 * before)) << (4 * before)) - 1;
  const std::uint64_t joined = (text & below) | ((text >> 8) & ~below);
  const unsigned fill = 8 * (8 - digitCount);
  const std::uint64_t digits = (joined << fill) | ((kOnes * '0') & ~(~std::uint64_t{0} << fill));
  // Every byte a digit: its high half 3, and no carry out of its low half when 6 is added.
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
  if (((digits & kHighHalves) | (((digits + kOnes * 6) & kHighHalves) >> 4)) != kOnes * 0x33) {
    return false;
  }
  // Pairs of digits, then fours, then all eight, each step one multiplication.
  std::uint64_t number = (digits & (kOnes * 0x0F)) * 2561 >> 8;
  number = (number & 0x00FF00FF00FF00FF) * 6553601 >> 16;
  whole = static_cast<std::uint32_t>((number & 0x0000FFFF0000FFFF) * 42949672960001 >> 32);
  decimals = digitCount - before;
  return true;
}

// The float of a short decimal's digits, `whole` with `decimals` decimals, negative when
// `negative` (as the sign is taken into the product, which is rounded alike either way).
inline float shortFloat(std::uint32_t whole, unsigned decimals, bool negative) {
  // The product is within two units of the last place of a double from the quotient, which
  // lies exactly halfway between two floats only when it is a whole number, and otherwise at
  // least 1 / (10^7 2^24) of itself away from the halfway points (a whole number of 2^-25
  // parts of its binary order against a multiple of 10^-7): far more than two units. So the
  // product rounds to the float that the quotient rounds to.
  static constexpr double kFractions[2][8] = {
      {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7},
      {-1e0, -1e-1, -1e-2, -1e-3, -1e-4, -1e-5, -1e-6, -1e-7}};
  return static_cast<float>(static_cast<double>(whole) * kFractions[negative][decimals]);
}

// As above, as the correctly rounded double: a quotient of two exact doubles.
inline double shortDouble(std::uint32_t whole, unsigned decimals, bool negative) {
  static constexpr double kPowers[2][8] = {{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7},
                                           {-1e0, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7}};
  return static_cast<double>(whole) / kPowers[negative][decimals];
}

// A quotient taken in a wider precision than double's (as the x87 unit of 32-bit x86 takes
// it) would be rounded twice: such builds take the general conversion for doubles.
constexpr bool kExactQuotients = FLT_EVAL_METHOD == 0;

// The sign, digits and decimals of the usual coordinate at `text` (see readShortFloat): the
// digits in one load.
inline bool readShortParts(const char* text, std::size_t length, bool& negative,
                           std::uint32_t& whole, unsigned& decimals) {
  if constexpr (std::endian::native != std::endian::little) return false;
  negative = length != 0 && *text == '-';
  const std::size_t digits = length - negative;
  if (digits - 1 > 7) return false;
  std::uint64_t word = 0;
  std::memcpy(&word, text + negative, sizeof word);
  return shortDigitsOf(word, static_cast<unsigned>(digits), whole, decimals);
}

}  // namespace short_decimal

/// readFloat and readDouble for the usual coordinate: `length` characters at `text` that are
/// an optional minus sign and then one to eight characters of digits with at most one point.
/// Eight bytes after the sign must be readable. False, with `out` untouched, for any other
/// text, which readFloat and readDouble read to the same result as these would. The sign is
/// taken without a branch: a drawing's coordinates take it at random.
inline bool readShortFloat(const char* text, std::size_t length, float& out) {
  bool negative = false;
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!short_decimal::readShortParts(text, length, negative, whole, decimals)) return false;
  out = short_decimal::shortFloat(whole, decimals, negative);
  return true;
}

inline bool readShortDouble(const char* text, std::size_t length, double& out) {
  if constexpr (!short_decimal::kExactQuotients) return false;
  bool negative = false;
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!short_decimal::readShortParts(text, length, negative, whole, decimals)) return false;
  out = short_decimal::shortDouble(whole, decimals, negative);
  return true;
}

}  // namespace facetor
