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

using short_decimal::kExactQuotients;
using short_decimal::shortDigitsOf;
using short_decimal::shortDouble;
using short_decimal::shortFloat;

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

// The float or double of the short decimal from p to end.
template <class Number>
bool readShortDecimal(const char* p, const char* end, Number& value) {
  std::uint32_t whole = 0;
  unsigned decimals = 0;
  if (!readShortDigits(p, end, whole, decimals)) return false;
  if constexpr (std::is_same_v<Number, float>) {
    value = shortFloat(whole, decimals, false);
  } else {
    value = shortDouble(whole, decimals, false);
  }
  return true;
}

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

}  // namespace facetor
