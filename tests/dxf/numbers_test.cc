#include "dxf/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace facetor {
namespace {

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();

// Reads the text of each row with `read`, and compares what it gives bit for bit with the
// row's value (nullopt: no number, and the value untouched).
template <class Number, class Row, std::size_t kRows>
void expectReadings(const Row (&rows)[kRows], bool (*read)(std::string_view, Number&)) {
  using Bits = std::conditional_t<sizeof(Number) == 4, std::uint32_t, std::uint64_t>;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    Number value = 42;
    EXPECT_EQ(read(row.text, value), row.value.has_value());
    const Number expected = row.value.value_or(Number{42});
    EXPECT_EQ(std::bit_cast<Bits>(value), std::bit_cast<Bits>(expected))
        << value << " instead of " << expected;
  }
}

TEST(NumbersTest, ReadInt) {
  struct Row {
    const char* text;
    std::optional<std::int32_t> value;  // nullopt: no number
  };
  const Row rows[] = {
      {"62", 62},
      {"62.5", 62},
      {"+7", 7},
      {" \t-5", -5},
      {"007", 7},
      {"12abc", 12},
      {"2147483647", kIntMax},
      {"2147483648", kIntMax},
      {"99999999999", kIntMax},
      {"99999999999999999999999999", kIntMax},
      {"-2147483648", kIntMin},
      {"-2147483649", kIntMin},
      {"-99999999999", kIntMin},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"- 5", std::nullopt},
      {".5", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    std::int32_t value = 4242;
    EXPECT_EQ(readInt(row.text, value), row.value.has_value());
    EXPECT_EQ(value, row.value.value_or(4242));
  }
}

TEST(NumbersTest, ReadFloat) {
  const float kMax = FLT_MAX;
  const float kTiny = std::numeric_limits<float>::denorm_min();
  struct Row {
    const char* text;
    std::optional<float> value;  // nullopt: no number; compared bit for bit
  };
  const Row rows[] = {
      {"1.5", 1.5f},
      {" \t-2.25", -2.25f},
      {"+2.5", 2.5f},
      {".5", 0.5f},
      {"+.5", 0.5f},
      {"1.", 1.0f},
      {"1e", 1.0f},
      {"1e+", 1.0f},
      {"1E2", 100.0f},
      {"2.5e-1x", 0.25f},
      {"1,5", 1.0f},
      {"3DFACE", 3.0f},
      {"0", 0.0f},
      {"-0", -0.0f},
      {"-0.0", -0.0f},
      {"0x10", 0.0f},  // the prefix "0"
      {"0x1p3", 0.0f},
      // Up to eight characters, read eight bytes at a time.
      {"-999.9885", -999.9885f},
      {"0.0000", 0.0f},
      {"1234567.", 1234567.0f},
      {".1234567", 0.1234567f},
      {"99999999", 100000000.0f},
      {"12.5.3", 12.5f},
      {"7.25x", 7.25f},
      {"1.5 ", 1.5f},
      // Correctly rounded to float: no detour through double.
      {"0.1", 0.1f},
      {"16777217", 16777216.0f},
      {"16777219", 16777220.0f},
      {"1.000000059604644775390625", 1.0f},  // halfway: to even
      {"1.0000000596046447753906250001", std::nextafter(1.0f, 2.0f)},
      {"3.4028235e38", kMax},
      // Beyond the float range: saturated, never inf.
      {"3.4028236e38", kMax},
      {"1e39", kMax},
      {"-1e39", -kMax},
      {"0.00001e44", kMax},
      {"123456789012345678901234567890123456789012", kMax},
      {"1e99999999999", kMax},
      // Below the smallest subnormal: a zero of the same sign.
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"100000e-51", 0.0f},
      {"-1e-99999999999", -0.0f},
      {"7e-46", 0.0f},
      // Subnormals.
      {"7.1e-46", kTiny},
      {"1e-45", kTiny},
      {"-1.4e-45", -kTiny},
      {"1e-40", 1e-40f},
      {"1.17549435e-38", FLT_MIN},
      // No number.
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"- 1", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"nan", std::nullopt},
      {"NAN", std::nullopt},
      {"SECTION", std::nullopt},
  };
  expectReadings(rows, readFloat);
}

TEST(NumbersTest, ReadDouble) {
  const double kMax = DBL_MAX;
  struct Row {
    const char* text;
    std::optional<double> value;  // nullopt: no number; compared bit for bit
  };
  const Row rows[] = {
      {"1.5", 1.5},
      {"-0", -0.0},
      {"+.5", 0.5},
      {"5.", 5.0},
      {"0x10", 0.0},  // the prefix "0"
      {"2.5e-1x", 0.25},
      {"0.1", 0.1},
      {"16777217", 16777217.0},  // beyond a float's digits
      {"5400000.01", 5400000.01},
      {"-500000.12345678", -500000.12345678},
      {"12345678901234567890", 12345678901234567890.0},  // beyond 19 digits
      {"0.30000000000000004", 0.30000000000000004},
      // Every white space that readFloat skips.
      {" \t-2.25", -2.25},
      {"\v\f\r7", 7.0},
      // Beyond the double range: saturated, never inf; a negative exponent gives zero.
      {"1e400", kMax},
      {"-1e400", -kMax},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      // No number.
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+-5", std::nullopt},
      {"- 1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  expectReadings(rows, readDouble);
}

// Decimal texts with up to 21 digits and a point anywhere, read as the correctly rounded
// double that std::from_chars gives.
TEST(NumbersTest, ReadDoubleRoundsEveryDecimalText) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    std::string number = std::to_string(random() % 10'000'000'000'000'000'000u);
    number.resize(static_cast<std::size_t>(1 + bits % 21), '3');
    const auto point = static_cast<std::size_t>((bits >> 8) % (number.size() + 1));
    number = number.substr(0, point) + "." + number.substr(point);
    if (number == ".") number = "0";
    double expected = 0;
    std::from_chars(number.data(), number.data() + number.size(), expected);
    double value = 0;
    ASSERT_TRUE(readDouble(number, value)) << number;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
        << number;
  }
}

// Decimal texts of every kind a drawing holds, read as the correctly rounded float that
// std::from_chars gives: short and long, with and without a point, the exact halfway points
// between neighbouring floats and the texts just beside them, and huge and tiny magnitudes.
TEST(NumbersTest, ReadFloatRoundsEveryDecimalText) {
  std::mt19937_64 random(7);
  auto expectReadAsFromChars = [](const std::string& text) {
    float expected = 0;
    const char* begin = text.data() + (text[0] == '-');
    std::from_chars(begin, text.data() + text.size(), expected);
    if (text[0] == '-') expected = -expected;
    float value = 42.0f;
    ASSERT_TRUE(readFloat(text, value)) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
        << text << " read as " << value << " instead of " << expected;
  };
  // Short texts of digits, points and exponents, up to nine characters, within the float
  // range.
  const std::string_view kCharacters = "0123456789..e";
  for (int i = 0; i < 200000; ++i) {
    std::string number(static_cast<std::size_t>(1 + random() % 9), ' ');
    for (char& c : number) c = kCharacters[static_cast<std::size_t>(random() % kCharacters.size())];
    const bool starts =
        (number[0] >= '0' && number[0] <= '9') ||
        (number.size() > 1 && number[0] == '.' && number[1] >= '0' && number[1] <= '9');
    float inRange = 0;
    if (starts &&
        std::from_chars(number.data(), number.data() + number.size(), inRange).ec == std::errc{}) {
      expectReadAsFromChars(number);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  char text[96];
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = random();
    switch (i % 4) {
      case 0: {  // digits with a point somewhere, up to 21 of them
        const int digits = 1 + static_cast<int>(bits % 21);
        std::string number = std::to_string(random() % 10'000'000'000'000'000'000u);
        number.resize(static_cast<std::size_t>(digits), '7');
        const auto point = static_cast<std::size_t>((bits >> 8) % (number.size() + 1));
        number = number.substr(0, point) + "." + number.substr(point);
        if (number == ".") number = "0";
        if (bits & (1u << 20)) number = "-" + number;
        expectReadAsFromChars(number);
        break;
      }
      case 1: {  // a float printed with six to nine significant digits, as drawings hold them
        auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (!std::isfinite(value)) continue;
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>((bits >> 32) % 10), value);
        expectReadAsFromChars(text);
        break;
      }
      default: {  // halfway between two floats, exactly and a hair to either side
        auto low = std::bit_cast<float>(static_cast<std::uint32_t>(bits) & 0x4fffffffu);
        if (!std::isfinite(low) || low == 0) continue;
        const double high = std::nextafter(low, INFINITY);
        const double halfway = (static_cast<double>(low) + high) / 2;
        for (double value : {halfway, std::nextafter(halfway, 0.0), std::nextafter(halfway, 1e300)}) {
          // Sixteen significant digits may read as the halfway double without being halfway.
          for (int digits : {12, 15, 16, 17}) {
            std::snprintf(text, sizeof text, "%.*g", digits, value);
            if (std::strchr(text, 'e') == nullptr) expectReadAsFromChars(text);
          }
        }
        break;
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(NumbersTest, ReadGroupCode) {
  struct Row {
    const char* text;
    std::optional<std::int32_t> code;  // nullopt: no number
  };
  const Row rows[] = {
      // Entity starts: the line reads as +0.0.
      {"0", 0},
      {"0.0", 0},
      {" .0", 0},
      {"\t0", 0},
      {"+0", 0},
      {"0.", 0},
      {"0.000000", 0},
      {"0e5", 0},
      {"0x10", 0},
      {"1e-50", 0},
      // Everything else is not 0.
      {"-0", -1},
      {"-0.0", -1},
      {"-1e-50", -1},
      {"0.5", 1},
      {"0.00000001", 1},
      {"-0.5", -1},
      {"10", 10},
      {" 62", 62},
      {"62.9", 62},
      {"-62.9", -62},
      {"1e1", 10},
      {"3DFACE", 3},
      {"99999999999", kIntMax},
      {"-99999999999", kIntMin},
      {"2147483648.5", kIntMax},
      {"1e39", kIntMax},
      {"-1e39", kIntMin},
      // No number: the old code stays.
      {"", std::nullopt},
      {" ", std::nullopt},
      {"SECTION", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    std::int32_t code = 42;
    EXPECT_EQ(readGroupCode(row.text, code), row.code.has_value());
    EXPECT_EQ(code, row.code.value_or(42));
  }
}

}  // namespace
}  // namespace facetor

namespace facetor {
namespace {

// The short way reads the usual coordinates, and whatever it reads, it reads as readFloat and
// readDouble do; the bytes after the text, which it loads, never count.
TEST(NumbersTest, ShortCoordinatesReadAsTheGeneralReadersReadThem) {
  for (std::string_view usual : {"-999.9885", "0.0000", "12", "-0", ".5", "5.", "12345678"}) {
    char padded[32] = "9999999999999999999999999999999";
    std::memcpy(padded, usual.data(), usual.size());
    float f = 0;
    double d = 0;
    EXPECT_TRUE(readShortFloat(padded, usual.size(), f)) << usual;
    EXPECT_TRUE(readShortDouble(padded, usual.size(), d) || FLT_EVAL_METHOD != 0) << usual;
  }
  std::mt19937_64 random(12);
  const std::string_view kCharacters = "0123456789.-+e \r";
  for (int i = 0; i < 300000; ++i) {
    char text[32];
    for (char& c : text) c = kCharacters[static_cast<std::size_t>(random() % kCharacters.size())];
    // Mostly digits with a point, sometimes anything.
    const auto length = static_cast<std::size_t>(random() % 11);
    if (i % 2 == 0) {
      for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>('0' + random() % 10);
      if (length != 0) text[random() % length] = '.';
      if (length != 0 && random() % 2 == 0) text[0] = '-';
    }
    const std::string_view line(text, length);
    float shortFloat = 0;
    float general = 0;
    if (readShortFloat(text, length, shortFloat)) {
      ASSERT_TRUE(readFloat(line, general)) << line;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(shortFloat), std::bit_cast<std::uint32_t>(general))
          << line;
    }
    double shortDouble = 0;
    double generalDouble = 0;
    if (readShortDouble(text, length, shortDouble)) {
      ASSERT_TRUE(readDouble(line, generalDouble)) << line;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(shortDouble),
                std::bit_cast<std::uint64_t>(generalDouble))
          << line;
    }
  }
}

}  // namespace
}  // namespace facetor
