// The cell texts of .xls numbers: the provider's form is printf's "%.15G".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "SheetCellText.h"

namespace {

// Checks sheet::NumberText against the C library: each value goes through both NumberText and this
// helper, and the two texts must be equal. Hand-picked edge values come first, then 200,000
// generated ones.
std::string Printf15G(double value) {
  char text[64];
  // The longest result, such as -1.23456789012345E-308, has 22 characters, so 64 bytes never cut
  // it.
  std::snprintf(text, sizeof text, "%.15G", value);
  return text;
}

TEST(NumberText, WritesWhatPrintfWritesWithFifteenSignificantDigits) {
  const double table[] = {0.0, -0.0, 1.5, 0.1, -2.25, 1e20, 13800138000.0, 123456789012345.0,
                          1234567890123456.0, 100000000000000.5, 0.5, 2.5, 1e-5, 1.0000000000000002,
                          1e15, 1e16, 9.999999999999995e14, 5e-324, 0.0001, 0.00012345, 1e14, 1e-300, 1e300,
                          -123456789012345e-20, 999999999999999.0, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  for (double value : table) EXPECT_EQ(sheet::NumberText(value), Printf15G(value)) << Printf15G(value);
  // A literal, so the exponent form is pinned without relying on printf.
  EXPECT_EQ(sheet::NumberText(1e20), "1E+20");

  // The fixed seed makes a failing i reproducible.
  std::mt19937_64 random(20240501);
  for (int i = 0; i < 200000; ++i) {
    double value;
    if (i % 2) {
      // Raw bits reach subnormals, infinities and NaNs as well as ordinary numbers.
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } else if (i % 4 == 2) {  // up to 15 digits at any scale
      value = static_cast<double>(random() % 1000000000000000) * std::pow(10.0, static_cast<double>(random() % 80) - 40);
    } else {  // numbers as sheets hold them: a few decimals
      // The cast comes before the subtraction because unsigned arithmetic would wrap: a remainder
      // of 1 must give -999999999999.
      value = static_cast<double>(static_cast<std::int64_t>(random() % 2000000000000) - 1000000000000) /
              std::pow(10.0, static_cast<double>(random() % 8));
    }
    ASSERT_EQ(sheet::NumberText(value), Printf15G(value)) << i;
  }
}

}  // namespace
