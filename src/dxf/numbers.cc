#include "dxf/numbers.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace facetor {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end) {
  while (p != end && isSpace(*p)) ++p;
  return p;
}

// True when the text at p starts a decimal number: a digit, or a point followed by a digit.
bool startsNumber(const char* p, const char* end) {
  if (p == end) return false;
  if (isDigit(*p)) return true;
  return *p == '.' && p + 1 != end && isDigit(p[1]);
}

// Decides, for a number that does not fit a float, whether its magnitude is at least 1
// (an overflow) or below 1 (an underflow), from the position of its first significant digit
// and its exponent.
bool magnitudeAtLeastOne(const char* p, const char* end) {
  std::int64_t position = 0;  // decimal exponent of the first significant digit, plus one
  bool seenSignificant = false;
  bool afterPoint = false;
  for (; p != end; ++p) {
    if (isDigit(*p)) {
      if (!afterPoint) {
        if (seenSignificant || *p != '0') {
          seenSignificant = true;
          ++position;
        }
      } else if (!seenSignificant) {
        if (*p != '0')
          seenSignificant = true;
        else
          --position;
      }
    } else if (*p == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  std::int64_t exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q != end && isDigit(*q); ++q) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent > 0;
}

// Reads a line of one or two digits and nothing else, the usual group code, without a loop,
// so that the mix of lengths costs no mispredicted branch. False for any other line.
bool readShortNumber(std::string_view line, std::int32_t& out) {
  if (line.size() - 1 >= 2) return false;
  auto first = static_cast<unsigned char>(line.front() - '0');
  auto last = static_cast<unsigned char>(line.back() - '0');
  if (first >= 10 || last >= 10) return false;
  out = line.size() == 1 ? first : first * 10 + last;
  return true;
}

// The integer at the start of a line: leading white space, an optional sign, then digits,
// saturated to the 32-bit range. `digits` to `end` are the digits read (none when equal).
struct IntegerPrefix {
  const char* digits;
  const char* end;
  bool negative;
  std::int32_t value;
};

IntegerPrefix readIntegerPrefix(std::string_view line) {
  const char* lineEnd = line.data() + line.size();
  const char* p = skipSpace(line.data(), lineEnd);
  bool negative = false;
  if (p != lineEnd && (*p == '+' || *p == '-')) negative = *p++ == '-';
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  const char* q = p;
  for (; q != lineEnd && isDigit(*q); ++q) {
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (*q - '0');
  }
  magnitude = std::min(magnitude, negative ? kLimit : kLimit - 1);
  return {p, q, negative, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

// The usual coordinate, up to 19 significant digits with at most 22 decimals and no exponent,
// read without the general conversion: the digits make an integer below 2^53 and 10^decimals
// is exact in a double, so their quotient is the correctly rounded double. False, with
// `value` unset, when the text is not such a case.
bool readPlainDecimal(const char* p, const char* end, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Up to 19 digits, leading zeros included, cannot overflow 64 bits.
  const char* digitsEnd = p + std::min<std::ptrdiff_t>(end - p, 20);
  std::uint64_t digits = 0;
  const char* q = p;
  for (; q != digitsEnd && isDigit(*q); ++q) digits = digits * 10 + static_cast<unsigned>(*q - '0');
  std::ptrdiff_t decimals = 0;
  std::ptrdiff_t digitCount = q - p;
  if (q != digitsEnd && *q == '.') {
    const char* fraction = ++q;
    for (; q != digitsEnd && isDigit(*q); ++q)
      digits = digits * 10 + static_cast<unsigned>(*q - '0');
    decimals = q - fraction;
    digitCount += decimals;
  }
  // The text goes on with more digits than were read, or with an exponent.
  if (q != end && (isDigit(*q) || *q == 'e' || *q == 'E' || *q == '.')) return false;
  if (digitCount > 19 || digits > (std::uint64_t{1} << 53)) return false;
  value = static_cast<double>(digits) / kPowers[decimals];
  return true;
}

// As above, rounded on to a float: that gives the correctly rounded float unless the double
// lies exactly halfway between two floats, where the true value may lie on either side.
bool readPlainDecimal(const char* p, const char* end, float& value) {
  double quotient = 0;
  if (!readPlainDecimal(p, end, quotient)) return false;
  // A double between float limits has 29 bits more: halfway is a one and 28 zeros there.
  const auto bits = std::bit_cast<std::uint64_t>(quotient);
  constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 29) - 1;
  if ((bits & kLowBits) == (std::uint64_t{1} << 28)) return false;
  value = static_cast<float>(quotient);
  return true;
}

// The most usual coordinate of all, up to eight characters of digits with at most one point
// ("975.3125", "0.0", "12"), read eight bytes at a time into its digits as a whole number and
// the count of its decimals. With a point there are at most seven digits, below 2^24. False for
// any other text.
//
// `text` holds the `length` (1 to 8) characters in its low bytes, the first lowest; the bytes
// above them, whatever they hold, never count.
bool shortDigitsOf(std::uint64_t text, unsigned length, std::uint32_t& whole, unsigned& decimals) {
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

// shortDigitsOf the text from p to end.
bool readShortDigits(const char* p, const char* end, std::uint32_t& whole, unsigned& decimals) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const auto length = static_cast<unsigned>(end - p);
  if (length - 1 > 7) return false;
  // Where the text is shorter than eight (or four) characters, the pieces loaded overlap.
  std::uint64_t text = 0;
  if (length >= 4) {
    std::uint32_t front = 0;
    std::uint32_t back = 0;
    std::memcpy(&front, p, 4);
    std::memcpy(&back, end - 4, 4);
    text = front | (std::uint64_t{back} << (8 * (length - 4)));
  } else {
    const unsigned middle = length / 2;
    text = static_cast<unsigned char>(p[0]) |
           (std::uint64_t{static_cast<unsigned char>(p[middle])} << (8 * middle)) |
           (std::uint64_t{static_cast<unsigned char>(end[-1])} << (8 * (length - 1)));
  }
  return shortDigitsOf(text, length, whole, decimals);
}

// shortDigitsOf the `length` characters at p, where eight bytes may be read: one load.
bool readShortDigitsAt(const char* p, std::size_t length, std::uint32_t& whole,
                       unsigned& decimals) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (length - 1 > 7) return false;
  std::uint64_t text = 0;
  std::memcpy(&text, p, sizeof text);
  return shortDigitsOf(text, static_cast<unsigned>(length), whole, decimals);
}

// The float of a short decimal's digits, `whole` with `decimals` decimals.
float shortFloat(std::uint32_t whole, unsigned decimals) {
  // The product is within two units of the last place of a double from the quotient, which
  // lies exactly halfway between two floats only when it is a whole number, and otherwise at
  // least 1 / (10^7 2^24) of itself away from the halfway points (a whole number of 2^-25
  // parts of its binary order against a multiple of 10^-7): far more than two units. So the
  // product rounds to the float that the quotient rounds to.
  static constexpr double kFractions[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};
  return static_cast<float>(static_cast<double>(whole) * kFractions[decimals]);
}

// As above, as the correctly rounded double: a quotient of two exact doubles.
double shortDouble(std::uint32_t whole, unsigned decimals) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  return static_cast<double>(whole) / kPowers[decimals];
}

// The float or double of the short decimal from p to end.
template <class Number>
bool readShortDecimal(const char* p, const char* end, Number& value) {
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!readShortDigits(p, end, whole, decimals)) return false;
  if constexpr (std::is_same_v<Number, float>) {
    value = shortFloat(whole, decimals);
  } else {
    value = shortDouble(whole, decimals);
  }
  return true;
}

// A quotient taken in a wider precision than double's (as the x87 unit of 32-bit x86 takes
// it) would be rounded twice: such builds take the general conversion for doubles.
constexpr bool kExactQuotients = FLT_EVAL_METHOD == 0;

}  // namespace

bool readInt(std::string_view line, std::int32_t& out) {
  if (readShortNumber(line, out)) return true;
  IntegerPrefix prefix = readIntegerPrefix(line);
  if (prefix.digits == prefix.end) return false;
  out = prefix.value;
  return true;
}

bool readFloat(std::string_view line, float& out) {
  const char* end = line.data() + line.size();
  const char* p = skipSpace(line.data(), end);
  // Without a branch on the sign, which the coordinates of a drawing take at random.
  const bool negative = p != end && *p == '-';
  p += p != end && (*p == '-' || *p == '+');
  if (!startsNumber(p, end)) return false;
  float value = 0;
  if (readShortDecimal(p, end, value) || readPlainDecimal(p, end, value)) {
    out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) |
                               (static_cast<std::uint32_t>(negative) << 31));
    return true;
  }
  auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    value = magnitudeAtLeastOne(p, end) ? std::numeric_limits<float>::max() : 0.0f;
  } else if (ec != std::errc{}) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

bool readDouble(std::string_view line, double& out) {
  const char* end = line.data() + line.size();
  const char* p = skipSpace(line.data(), end);
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // A second sign would be taken by from_chars.
  if (!startsNumber(p, end)) return false;
  double value = 0;
  if (kExactQuotients && (readShortDecimal(p, end, value) || readPlainDecimal(p, end, value))) {
    out = negative ? -value : value;
    return true;
  }
  auto [after, error] = std::from_chars(p, end, value, std::chars_format::general);
  if (error == std::errc::invalid_argument) return false;
  if (error == std::errc::result_out_of_range) {
    std::string_view number(p, static_cast<std::size_t>(after - p));
    std::size_t e = number.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::max();
  }
  out = negative ? -value : value;
  return true;
}

bool holdsNumber(std::string_view line) {
  const char* end = line.data() + line.size();
  const char* p = skipSpace(line.data(), end);
  p += p != end && (*p == '-' || *p == '+');
  return startsNumber(p, end);
}

bool readGroupCode(std::string_view line, std::int32_t& code) {
  if (readShortNumber(line, code)) return true;
  // Fast path for the usual group-code line, a plain integer.
  IntegerPrefix prefix = readIntegerPrefix(line);
  const char* after = prefix.end;
  const char* lineEnd = line.data() + line.size();
  if (prefix.digits != after &&
      (after == lineEnd || (*after != '.' && *after != 'e' && *after != 'E'))) {
    code = prefix.value == 0 && prefix.negative ? -1 : prefix.value;
    return true;
  }
  float value = 0;
  if (!readFloat(line, value)) return false;
  if (value == 0.0f) {
    code = std::signbit(value) ? -1 : 0;
  } else if (std::fabs(value) < 1.0f) {
    code = value < 0 ? -1 : 1;
  } else if (value >= 2147483648.0f) {
    code = std::numeric_limits<std::int32_t>::max();
  } else if (value < -2147483648.0f) {
    code = std::numeric_limits<std::int32_t>::min();
  } else {
    code = static_cast<std::int32_t>(value);
  }
  return true;
}

bool readShortFloat(const char* text, std::size_t length, float& out) {
  const bool negative = length != 0 && *text == '-';
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!readShortDigitsAt(text + negative, length - negative, whole, decimals)) return false;
  out = std::bit_cast<float>(std::bit_cast<std::uint32_t>(shortFloat(whole, decimals)) |
                             (static_cast<std::uint32_t>(negative) << 31));
  return true;
}

bool readShortDouble(const char* text, std::size_t length, double& out) {
  if constexpr (!kExactQuotients) return false;
  const bool negative = length != 0 && *text == '-';
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!readShortDigitsAt(text + negative, length - negative, whole, decimals)) return false;
  // The sign as a bit, without a branch: a drawing's coordinates take it at random.
  out = std::bit_cast<double>(std::bit_cast<std::uint64_t>(shortDouble(whole, decimals)) |
                              (static_cast<std::uint64_t>(negative) << 63));
  return true;
}

}  // namespace facetor
