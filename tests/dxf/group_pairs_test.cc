#include "dxf/group_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dxf/numbers.h"
#include "test_streams.h"

namespace facetor {
namespace {

using testing::ChangingSource;

// Coordinates take a quicker way than readFloat where they can; the floats must be readFloat's
// to the bit, or the two readers would write different documents.
TEST(GroupPairReaderTest, CoordinatesReadAsReadFloatReadsThem) {
  std::vector<std::string> values = {"0",
                                     "-0",
                                     "-0.0",
                                     " 12.5",
                                     "+3.25",
                                     "1e3",
                                     "1.5E-2",
                                     ".5",
                                     "-.25",
                                     "5.",
                                     "1.2.3",
                                     "0x10",
                                     "16777217",
                                     "0.1",
                                     "3.4e39",
                                     "1e-50",
                                     "123456789012345678901234",
                                     "0.000000000000000000000001",
                                     "\t7",
                                     "9007199254740993",
                                     "340282356779733661637539395458142568448"};
  std::mt19937_64 random(12);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string digitText;
    for (int d = 0; d < digits; ++d) digitText.push_back(static_cast<char>('0' + random() % 10));
    const auto point = static_cast<std::size_t>(random() % (digitText.size() + 1));
    std::string number((random() & 1) ? "-" : "");
    number.append(digitText, 0, point);
    number.push_back('.');
    number.append(digitText, point, std::string::npos);
    values.push_back(number);
  }
  // Decimals near the halfway points between floats.
  for (int i = 0; i < 2000; ++i) {
    const float f =
        std::ldexp(static_cast<float>(random() % (1u << 24)), -static_cast<int>(random() % 30));
    const double halfway =
        static_cast<double>(f) + std::ldexp(static_cast<double>(std::nextafter(f, 1e30f)) - f, -1);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 12), halfway);
    values.push_back(text);
  }
  std::string drawing;
  for (const std::string& value : values) drawing.append("10\n").append(value).append("\n");
  GroupPairReader pairs(std::make_unique<ChangingSource>(drawing));
  for (const std::string& value : values) {
    ASSERT_EQ(pairs.next(), GroupPairReader::Step::Pair);
    float expected = 42.0f;
    float actual = 42.0f;
    const bool expectedRead = readFloat(value, expected);
    EXPECT_EQ(pairs.real(actual), expectedRead) << value;
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << value << ": " << actual << " for " << expected;
  }
  EXPECT_EQ(pairs.next(), GroupPairReader::Step::End);
}

}  // namespace
}  // namespace facetor
