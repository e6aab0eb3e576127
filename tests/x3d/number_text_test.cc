#include "x3d/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace facetor {
namespace {

std::string fixed(double value, int decimals) {
  char text[kNumberChars];
  return std::string(text, formatFixed(text, value, decimals));
}

std::string printed(double value, int decimals) {
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

TEST(NumberText, FixedNotationAsPrintfWritesIt) {
  struct Row {
    double value;
    int decimals;
    const char* text;
  };
  const Row rows[] = {
      {0.0, 5, "0.00000"},
      {-0.0, 5, "0.00000"},  // a zero value never shows a sign
      {-0.0, 2, "0.00"},
      {-1e-7, 5, "-0.00000"},    // a tiny negative value does, as printf's does
      {0.015625, 5, "0.01562"},  // an exact tie rounds to even
      {0.046875, 5, "0.04688"},
      {-2.0, 5, "-2.00000"},
      {2.7, 2, "2.70"},
      {static_cast<double>(0.05f) * 10000000, 2, "500000.01"},
      {FLT_MAX, 5, "340282346638528859811704183484516925440.00000"},
      {-FLT_MAX, 5, "-340282346638528859811704183484516925440.00000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(fixed(row.value, row.decimals), row.text);
  }
}

TEST(NumberText, EveryKindOfFloatMatchesPrintf) {
  // Bit patterns spread over the whole float range: subnormals, ties, huge values.
  std::uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    float value;
    std::uint32_t bits = state;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    for (int decimals : {2, 5}) {
      ASSERT_EQ(fixed(value, decimals), printed(value, decimals)) << "bits " << bits;
    }
  }
}

TEST(NumberText, PointLineMapsTheAxes) {
  struct Row {
    float x, y, z;
    const char* line;
  };
  const Row rows[] = {
      {1, 2, 3, "-1.00000 3.00000 -2.00000\r\n"},
      {0, 0, 0, "0.00000 0.00000 0.00000\r\n"},
      {-0.0f, -0.0f, -0.0f, "0.00000 0.00000 0.00000\r\n"},
      {-2.5f, -1e-9f, 0.125f, "2.50000 0.12500 0.00000\r\n"},
      {1e-9f, 7, -1e-9f, "-0.00000 -0.00000 -7.00000\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    char text[kPointLineChars];
    EXPECT_EQ(std::string(text, formatPoint(text, row.x, row.y, row.z)), row.line);
  }
  char text[kPointLineChars];
  char* end = formatPoint(text, -FLT_MAX, FLT_MAX, -FLT_MAX);
  EXPECT_LE(static_cast<std::size_t>(end - text), kPointLineChars);
}

// A point line holds printf's "%.5f" of every coordinate widened to double, whatever the float:
// random bit patterns, every range from tiny to the largest float, values whose fifth decimal
// is an exact tie, and the values beside them.
TEST(NumberText, PointLinesMatchPrintfForEveryFloat) {
  auto expected = [](float x, float y, float z) {
    auto number = [](double value) {
      char text[kNumberChars];
      std::snprintf(text, sizeof text, "%.5f", value == 0 ? 0.0 : value);
      return std::string(text);
    };
    return number(-static_cast<double>(x)) + " " + number(z) + " " +
           number(-static_cast<double>(y)) + "\r\n";
  };
  auto check = [&](float x, float y, float z) {
    char text[kPointLineChars];
    ASSERT_EQ(std::string(text, formatPoint(text, x, y, z)), expected(x, y, z))
        << "bits " << std::bit_cast<std::uint32_t>(x) << " " << std::bit_cast<std::uint32_t>(y)
        << " " << std::bit_cast<std::uint32_t>(z);
  };
  std::uint64_t state = 99;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 32);
  };
  auto finite = [](std::uint32_t bits) {
    float value = std::bit_cast<float>(bits);
    return std::isfinite(value) ? value : 0.0f;
  };
  for (int i = 0; i < 200000; ++i) {
    check(finite(next()), finite(next()), finite(next()));
    // Magnitudes a drawing uses, and ties: odd multiples of 5^5 / 2^6 end in a 5 at the
    // sixth decimal, exactly.
    const auto scale = static_cast<float>(std::ldexp(1.0, static_cast<int>(next() % 60) - 30));
    const auto tie = static_cast<float>(3125.0 * (2 * (next() % 100000) + 1) / 64.0);
    check(static_cast<float>(next() % 2000000) / 1000.0f - 1000.0f, scale * tie, -tie);
    check(std::nextafter(tie, 0.0f), std::nextafter(tie, 1e30f), -0.0f);
    if (::testing::Test::HasFatalFailure()) return;
  }
  check(FLT_MAX, -FLT_MAX, FLT_MIN);
  // Either side of 10^4, where the usual coordinate's path ends.
  check(10000.0f, std::nextafter(10000.0f, 0.0f), -std::nextafter(10000.0f, 1e30f));
  check(1e-45f, -1e-45f, 5e-6f);
  check(1.8e14f, -1.9e14f, 1e19f);
}

}  // namespace
}  // namespace facetor

namespace facetor {
namespace {

// The scene as drawn's numbers: printf's digits for every value and count of decimals, the
// quick path's near-halfway values included, and never a minus sign before a zero.
TEST(NumberText, PlacesAsPrintfWritesThemWithoutANegativeZero) {
  std::mt19937_64 random(5);
  auto expectPrintf = [](double value, int decimals) {
    char expected[256];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
    std::string text = expected;
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
    char out[kNumberChars];
    const char* end = formatPlaces(out, value, decimals);
    ASSERT_EQ(std::string(out, static_cast<std::size_t>(end - out)), text)
        << value << " with " << decimals;
  };
  for (double value : {0.0, -0.0, -1e-9, 0.5e-5, 1.5e-5, 2.5e-5, -2.5e-5, 123.456785, 1e12,
                       -3.4028234663852886e38, 4e39}) {
    for (int decimals : {5, 6, 9, 12, 13, kMaxDecimals}) {
      if (std::fabs(value) >= 1e15 && decimals > 5) continue;  // beyond what a scene writes
      expectPrintf(value, decimals);
    }
  }
  for (int i = 0; i < 200000; ++i) {
    const int decimals = 5 + static_cast<int>(random() % 10);
    // A whole number of units in the last place, or just beside the halfway point.
    const double units = static_cast<double>(random() % 100'000'000'000) + (i % 3 == 0   ? 0.5
                                                                            : i % 3 == 1 ? 0.5000001
                                                                                         : 0.25);
    const double value = (i % 2 ? -units : units) / std::pow(10.0, decimals);
    expectPrintf(value, decimals);
    // And a drawing's own magnitudes, whose whole parts of one and two digits are written
    // without a branch on their length.
    expectPrintf(std::ldexp(static_cast<double>(random() >> 11), -53) * 400.0 - 200.0, decimals);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace facetor
