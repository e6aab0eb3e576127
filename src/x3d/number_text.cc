#include "x3d/number_text.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "simd/sse2.h"

namespace facetor {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` in decimal; returns the end.
char* writeUnsigned(char* out, std::uint64_t value) {
  char digits[20];
  char* p = digits + sizeof digits;
  while (value >= 100) {
    const auto pair = static_cast<std::size_t>(value % 100) * 2;
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + pair, 2);
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + static_cast<std::size_t>(value) * 2, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  const auto length = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, length);
  return out + length;
}

// Writes `value`, below 10^4, in decimal without leading zeros; returns the end.
inline char* writeSmall(char* out, std::uint32_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  if (value < 100) {
    std::memcpy(out, kDigitPairs + value * 2, 2);
    return out + 2;
  }
  if (value < 1000) {
    *out = static_cast<char>('0' + value / 100);
    std::memcpy(out + 1, kDigitPairs + (value % 100) * 2, 2);
    return out + 3;
  }
  std::memcpy(out, kDigitPairs + (value / 100) * 2, 2);
  std::memcpy(out + 2, kDigitPairs + (value % 100) * 2, 2);
  return out + 4;
}

// The whole parts below 1000 with their decimal point, four characters each ("7.", "42.",
// "999."; the rest unused), and their lengths.
struct WholeParts {
  std::array<char, 4000> text{};
  std::array<std::uint8_t, 1000> length{};
};
constexpr WholeParts kWholeParts = [] {
  WholeParts parts;
  for (int whole = 0; whole < 1000; ++whole) {
    char* text = parts.text.data() + 4 * whole;
    int length = 0;
    if (whole >= 100) text[length++] = static_cast<char>('0' + whole / 100);
    if (whole >= 10) text[length++] = static_cast<char>('0' + whole / 10 % 10);
    text[length++] = static_cast<char>('0' + whole % 10);
    text[length++] = '.';
    parts.length[static_cast<std::size_t>(whole)] = static_cast<std::uint8_t>(length);
  }
  return parts;
}();

// Writes `whole`, below 10^4, as writeSmall does, and then the decimal point; returns where
// the decimals go. Below 1000, as a drawing's coordinates mostly are, without a branch on the
// number of digits, which random coordinates would mispredict.
inline char* writeWholePart(char* out, std::uint32_t whole) {
  if (whole < 1000) {
    std::memcpy(out, kWholeParts.text.data() + 4 * whole, 4);
    return out + kWholeParts.length[whole];
  }
  out = writeSmall(out, whole);
  *out = '.';
  return out + 1;
}

// Writes `fraction`, below 10^5, as five digits; returns the end.
inline char* writeFiveDecimals(char* out, std::uint32_t fraction) {
  out[0] = static_cast<char>('0' + fraction / 10'000);
  fraction %= 10'000;
  std::memcpy(out + 1, kDigitPairs + (fraction / 100) * 2, 2);
  std::memcpy(out + 3, kDigitPairs + (fraction % 100) * 2, 2);
  return out + 5;
}

// Writes `units`, below 10^9, as a number with five decimals; returns the end.
inline char* writeFivePlaces(char* out, std::uint32_t units) {
  const std::uint32_t whole = units / 100'000;
  return writeFiveDecimals(writeWholePart(out, whole), units - whole * 100'000);
}

// Sums rounded to double precision, not to a wider one first (as the x87 unit of 32-bit x86
// rounds them), and 2^52, from which on doubles are whole numbers one apart.
constexpr bool kDoubleSums = FLT_EVAL_METHOD == 0;
constexpr double kUnitsOfDoubles = 0x1p52;

// `scaled`, from 0 to below 2^52, rounded to a whole number as printf rounds, where sums are
// double: adding 2^52 leaves no bits below the units, so the sum is rounded to the nearest, ties
// to even, as every sum is.
inline double nearestWhole(double scaled) { return (scaled + kUnitsOfDoubles) - kUnitsOfDoubles; }

// `scaled`, from 0 to below 2^31, rounded to a whole number as nearestWhole rounds it: where
// there is SSE2, in the one instruction that converts to an integer as sums are rounded, rather
// than a sum, a difference and a conversion one after the other.
inline std::int32_t nearestInt32(double scaled) {
#if defined(FACETOR_SSE2)
  return _mm_cvtsd_si32(_mm_set_sd(scaled));
#else
  return static_cast<std::int32_t>(nearestWhole(scaled));
#endif
}

// formatFivePlaces for any value: in 64-bit integers, the rest rounded by hand, and beyond them
// the general conversion. Out of line, so that the usual path stays short: it serves values of
// 10^4 and more, and every value where sums are taken wider than double.
[[gnu::noinline]] char* formatFivePlacesRarely(char* out, double value) {
  constexpr double kLargest = 9'000'000'000'000'000'000.0;  // below 2^63
  const double scaled = std::fabs(value) * 100'000.0;
  if (!(scaled < kLargest)) return formatFixed(out, value, 5);
  auto units = static_cast<std::int64_t>(scaled);
  const double rest = scaled - static_cast<double>(units);  // exact: both are integers apart
  units += static_cast<std::int64_t>(rest > 0.5) |
           static_cast<std::int64_t>(rest == 0.5 && (units & 1) != 0);
  *out = '-';
  out += value < 0;
  if (units < 1'000'000'000) return writeFivePlaces(out, static_cast<std::uint32_t>(units));
  out = writeUnsigned(out, static_cast<std::uint64_t>(units / 100'000));
  *out++ = '.';
  return writeFiveDecimals(out, static_cast<std::uint32_t>(units % 100'000));
}

// A float widened to double, times 10^5, is exact in a double (24 + 17 bits), so rounding it
// to an integer, ties to even as printf rounds, gives printf's five decimals exactly. The usual
// coordinate, below 10^4, is written from 32 bits.
inline char* formatFivePlaces(char* out, double value) {
  const double scaled = std::fabs(value) * 100'000.0;
  // Below 10^9 units once rounded.
  if (!kDoubleSums || !(scaled < 999'999'999.0)) return formatFivePlacesRarely(out, value);
  const auto units = static_cast<std::uint32_t>(nearestInt32(scaled));
  *out = '-';
  out += value < 0;
  return writeFivePlaces(out, units);
}

}  // namespace

char* formatFixed(char* out, double value, int decimals) {
  // -0.0 compares equal to zero; only its sign bit differs, and the document never shows it.
  if (value == 0) value = 0;
  return std::to_chars(out, out + kNumberChars, value, std::chars_format::fixed, decimals).ptr;
}

char* formatInt(char* out, std::int64_t value) {
  return std::to_chars(out, out + kNumberChars, value).ptr;
}

char* formatPoint(char* out, float x, float y, float z) {
  out = formatFivePlaces(out, -static_cast<double>(x));
  *out++ = ' ';
  out = formatFivePlaces(out, static_cast<double>(z));
  *out++ = ' ';
  out = formatFivePlaces(out, -static_cast<double>(y));
  std::memcpy(out, "\r\n", 2);
  return out + 2;
}

namespace {

constexpr std::uint64_t kPowers[] = {1,
                                     10,
                                     100,
                                     1'000,
                                     10'000,
                                     100'000,
                                     1'000'000,
                                     10'000'000,
                                     100'000'000,
                                     1'000'000'000,
                                     10'000'000'000,
                                     100'000'000'000,
                                     1'000'000'000'000};

// Writes `units` with `Decimals` decimals, units / 10^Decimals as the whole part; returns the
// end.
template <int Decimals, class Units>
char* writeUnits(char* p, Units units) {
  constexpr auto kPower = static_cast<Units>(kPowers[Decimals]);
  const Units whole = units / kPower;
  if constexpr (Decimals > 0) {
    if (whole < 10'000) {
      p = writeWholePart(p, static_cast<std::uint32_t>(whole));
    } else {
      p = writeUnsigned(p, whole);
      *p++ = '.';
    }
    Units fraction = units - whole * kPower;
    char* digit = p + Decimals;
    for (int left = Decimals; left >= 2; left -= 2) {
      digit -= 2;
      std::memcpy(digit, kDigitPairs + (fraction % 100) * 2, 2);
      fraction /= 100;
    }
    if constexpr (Decimals % 2 != 0) *p = static_cast<char>('0' + fraction);
    p += Decimals;
  } else {
    p = whole < 10'000 ? writeSmall(p, static_cast<std::uint32_t>(whole)) : writeUnsigned(p, whole);
  }
  return p;
}

// formatPlaces with `Decimals` decimals, a constant so that the divisions are multiplications.
// Scaled values below 2^43 are off by at most 2^-10 of a unit in the last place, so unless the
// part after it lies that close to a half, rounding the scaled value rounds the number. False,
// with nothing written, for the other values.
template <int Decimals>
bool formatPlacesQuickly(char*& out, double value) {
  constexpr std::uint64_t kPower = kPowers[Decimals];
  const double scaled = std::fabs(value) * static_cast<double>(kPower);
  if (!(scaled < 0x1p43)) return false;
  std::uint64_t units = 0;
  if constexpr (kDoubleSums) {
    // Rounded to a whole number as formatFivePlaces rounds; the scaled value lies on the
    // same side of the half as the exact one unless it lies that close to it.
    const double rounded = nearestWhole(scaled);
    if (!(std::fabs(scaled - rounded) < 0.5 - 0x1p-8)) return false;
    units = static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
  } else {
    // Through signed integers, which x86 converts in one instruction each way (below 2^43
    // both hold the value).
    const auto whole = static_cast<std::int64_t>(scaled);
    const double rest = scaled - static_cast<double>(whole);
    units = static_cast<std::uint64_t>(whole);
    if (!(std::fabs(rest - 0.5) > 0x1p-8)) return false;
    units += rest > 0.5 ? 1 : 0;
  }
  char* p = out;
  *p = '-';
  // Without a branch, as above.
  p += static_cast<int>(value < 0) & static_cast<int>(units != 0);
  // The usual values in 32 bits, where their divisions cost less.
  if constexpr (kPower <= UINT32_MAX) {
    if (units <= UINT32_MAX) {
      out = writeUnits<Decimals>(p, static_cast<std::uint32_t>(units));
      return true;
    }
  }
  out = writeUnits<Decimals>(p, units);
  return true;
}

// formatPlaces for values the quick path does not take.
char* formatPlacesExactly(char* out, double value, int decimals) {
  // Room for 10^40 with kMaxDecimals decimals; the scene asks for many decimals only of small
  // values, so that what it writes stays within kNumberChars.
  char text[2 * kNumberChars];
  const char* end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  const char* start = text;
  // "-0.000": a tiny negative value that rounds to zero loses its sign.
  if (*start == '-' && std::all_of(start + 1, end, [](char c) { return c == '0' || c == '.'; })) {
    ++start;
  }
  const auto length = std::min(static_cast<std::size_t>(end - start), kNumberChars);
  std::memcpy(out, start, length);
  return out + length;
}

// formatPlaces with `Decimals` decimals for any value, out of line: the quick path, else the
// exact one.
template <int Decimals>
[[gnu::noinline]] char* formatPlacesOutOfLine(char* out, double value) {
  return formatPlacesQuickly<Decimals>(out, value) ? out
                                                   : formatPlacesExactly(out, value, Decimals);
}

template <int Decimals>
inline char* formatPlacesWith(char* out, double value) {
  if constexpr (Decimals == 5 && kDoubleSums) {
    // The usual number of the usual scene, below 10^4, inline and in 32 bits: rounded and
    // written as formatPlacesQuickly and formatFivePlaces round and write it.
    const double scaled = std::fabs(value) * 100'000.0;
    if (scaled < 999'999'999.0) {
      const std::int32_t rounded = nearestInt32(scaled);
      if (std::fabs(scaled - static_cast<double>(rounded)) < 0.5 - 0x1p-8) {
        const auto units = static_cast<std::uint32_t>(rounded);
        *out = '-';
        out += static_cast<int>(value < 0) & static_cast<int>(units != 0);
        return writeFivePlaces(out, units);
      }
    }
  }
  return formatPlacesOutOfLine<Decimals>(out, value);
}

// The point line of `corner` as formatDrawnPoint writes it, each number by
// writeNumber(out, value).
template <class WriteNumber>
char* drawnPoint(char* out, const float* corner, const DrawnPoints& style,
                 WriteNumber&& writeNumber) {
  out = writeNumber(out, static_cast<double>(corner[0]) + style.offset[0]);
  *out++ = ' ';
  out = writeNumber(out, static_cast<double>(corner[2]) + style.offset[2]);
  *out++ = ' ';
  out = writeNumber(out, -(static_cast<double>(corner[1]) + style.offset[1]));
  std::memcpy(out, "\r\n", 2);
  return out + 2;
}

template <int Decimals>
char* formatDrawnPointWith(char* out, const float* corner, const DrawnPoints& style) {
  return drawnPoint(out, corner, style, [](char* text, double value) {
    return formatPlacesWith<Decimals>(text, value);
  });
}

}  // namespace

char* formatPlaces(char* out, double value, int decimals) {
  switch (decimals) {
    case 5:
      return formatPlacesWith<5>(out, value);
    case 6:
      return formatPlacesWith<6>(out, value);
    case 7:
      return formatPlacesWith<7>(out, value);
    case 8:
      return formatPlacesWith<8>(out, value);
    case 9:
      return formatPlacesWith<9>(out, value);
    case 10:
      return formatPlacesWith<10>(out, value);
    case 11:
      return formatPlacesWith<11>(out, value);
    case 12:
      return formatPlacesWith<12>(out, value);
    default:
      return formatPlacesExactly(out, value, decimals);
  }
}

char* formatDrawnPoint(char* out, const float* corner, const DrawnPoints& style) {
  switch (style.decimals) {
    case 5:
      return formatDrawnPointWith<5>(out, corner, style);
    case 6:
      return formatDrawnPointWith<6>(out, corner, style);
    case 7:
      return formatDrawnPointWith<7>(out, corner, style);
    case 8:
      return formatDrawnPointWith<8>(out, corner, style);
    default:
      return drawnPoint(out, corner, style, [&style](char* text, double value) {
        return formatPlaces(text, value, style.decimals);
      });
  }
}

}  // namespace facetor
