/*
 * Checks the conversions between numbers and text, and two small character filters. Tables of
 * fixed cases pin down the rounding, the trimming, the padding and the accepted input, with the
 * expected text written out. Two further tests compare FormatNumber with ReferenceFormatNumber,
 * first on random values from a fixed seed and then on a full grid of chosen values and byte
 * arguments. A change to the formatting rules therefore has to be made in the tables and in the
 * reference alike.
 */
#include "uLib/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fixtures/faults.h"
#include "uLib/error.h"

namespace tessarin {
namespace {

// The decimal counts are held as int for readable tables and cast to std::uint8_t at the call, so
// they must stay within 0..255.
struct FormatCase {
  double value;
  int maxDecimals;
  int minDecimals;
  const char* text;
};

// Ties are judged on the exact binary value and go away from zero: 2.5 gives 3 and -2.5 gives -3.
// The general form (255, 0) rounds to 12 decimals and trims zeros, so 0.1 + 0.2 gives 0.3. At most
// 18 significant digits are kept as well: 1234567.1 has 7 digits before the point, which leaves 11
// after it, and the double's own error shows as 1234567.10000000009. A negative value that rounds
// to zero keeps its sign, as -0.
TEST(FormatNumber, WritesTheDigitsOfTheRules) {
  const FormatCase cases[] = {
      {1650, 255, 0, "1650"},
      {1710.5, 255, 0, "1710.5"},
      {0.1 + 0.2, 255, 0, "0.3"},
      {1.0 / 3, 255, 0, "0.333333333333"},
      {2.0 / 3, 255, 0, "0.666666666667"},
      {16.5, 0, 0, "17"},
      {2.5, 0, 0, "3"},
      {-2.5, 0, 0, "-3"},
      {9.5, 0, 0, "10"},
      {0.125, 2, 2, "0.13"},
      {1710.25, 1, 1, "1710.3"},
      {1.5, 2, 2, "1.50"},
      {1.65, 1, 1, "1.6"},  // the double lies below 1.65
      {1650, 20, 20, "1650.00000000000000000000"},
      {1234567.1, 255, 0, "1234567.10000000009"},
      {-0.0000000000001, 255, 0, "-0"},
      {0, 255, 0, "0"},
      {-0.0, 255, 0, "-0"},
      {0.0000001, 255, 0, "0.0000001"},
      {0.0000000000001, 255, 0, "0"},
      {100, 0, 0, "100"},
      {41, 200, 200, "41"},
      {41, 255, 0, "41"},
      {1650.1665, 255, 0, "1650.1665"},
      {2649.8335, 255, 0, "2649.8335"},
      {-1650, 255, 0, "-1650"},
      {1.65, 3, 3, "1.650"},
      {2.55, 2, 2, "2.55"},
      {0.4, 0, 0, "0"},
      {-0.4, 0, 0, "-0"},
      {0.5, 0, 0, "1"},
      {99.96, 1, 1, "100.0"},
      {1e17, 255, 0, "100000000000000000"},
      {123456789012345678.0, 255, 0, "123456789012345680"},
      {1e20, 255, 0, "100000000000000000000"},
      {1e22, 2, 2, "10000000000000000000000.00"},
      {std::ldexp(1.0, -1074), 255, 0, "0"},
      {0.0001, 3, 3, "0.000"},
      {12.5, 130, 0, "12.5"},  // 128..255 mean 12 decimals
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, static_cast<std::uint8_t>(c.maxDecimals), static_cast<std::uint8_t>(c.minDecimals)),
              c.text)
        << c.value << " (" << c.maxDecimals << ", " << c.minDecimals << ")";
  }
}

// 17 decimals come from the value and 110 zeros fill up to the 127 asked for.
TEST(FormatNumber, PadsPastTheSeventeenthDecimalWithZeros) {
  EXPECT_EQ(FormatNumber(1.0 / 3, 127, 127), "0.33333333333333331" + std::string(110, '0'));
}

// Here the smallest count is above 127 too, and it must not pad: 1660 comes out without a point.
TEST(FormatNumber, ByteArgumentsAboveOneTwentySevenGiveTheGeneralForm) {
  for (int k = 128; k <= 255; ++k) {
    auto b = static_cast<std::uint8_t>(k);
    EXPECT_EQ(FormatNumber(1660, b, b), "1660");
    EXPECT_EQ(FormatNumber(1.66, b, b), "1.66");
  }
}

TEST(FormatNumber, HandlesValuesOutsideTheUsualRange) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 255, 0), "INF");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), 255, 0), "-INF");
  EXPECT_EQ(FormatNumber(std::nan(""), 255, 0), "NAN");
  std::string largest = FormatNumber(std::numeric_limits<double>::max(), 127, 127);
  // The exact value begins 17976931348623157081, so rounding to 18 digits turns the last kept 0
  // into 1.
  EXPECT_EQ(largest.substr(0, 18), "179769313486231571");
  // 309 digits before the point, the point itself and 127 decimals.
  EXPECT_EQ(largest.size(), 309u + 1 + 127);
  // The search from place 18 passes over the zeros and stops at the point, which stands at 309.
  EXPECT_EQ(largest.find_first_not_of('0', 18), 309u);  // digits past the eighteenth are zeros
  // A minus sign and 309 digits; the general form leaves no point or decimals.
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::max(), 255, 0).size(), 310u);
}

TEST(FormatNumber, AppendMatchesFormat) {
  std::string out = "x=";
  AppendNumber(out, 1650.1665, 255, 0);
  EXPECT_EQ(out, "x=1650.1665");
}

struct ParseCase {
  const char* text;
  double expected;
};

// A comma counts as a decimal point, so "1,000.5" has two of them and gives the default. Leading
// spaces are skipped, but a leading tab or a trailing space is not. A lone "." reads as 0, while a
// sign or an exponent without digits gives the default.
TEST(ParseNumber, ReadsTheWholeTextOrGivesTheDefault) {
  // No readable case in the table has the value 1, so a result of 1 can only be the default.
  const double def = 1;
  const ParseCase cases[] = {
      {"0,1", 0.1},   {"0.1", 0.1},  {" 0.1", 0.1},    {"0.1 ", def}, {"1,000.5", def},  {"1 000", def},
      {"abc", def},   {"", def},     {".", 0},         {"1e3", 1000}, {"1e", def},       {"-", def},
      {"5.", 5},      {".5", 0.5},   {"-2.5", -2.5},   {"+2.5", 2.5}, {"2.5E-2", 0.025}, {"1e+2", 100},
      {"\t1", def},   {"1e-400", 0}, {"0x10", def},    {"inf", def},  {"nan", def},      {"--1", def},
      {"1.2.3", def}, {"24", 24},    {"0.333", 0.333}, {"e5", def},   {"+", def},        {"1,5", 1.5},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text, def), c.expected) << '"' << c.text << '"';
}

TEST(ParseNumber, OverflowIsAnError) {
  EXPECT_THROW(ParseNumber("1e309", 1), Error);
  EXPECT_THROW(ParseNumber("-1e400", 1), Error);
  EXPECT_THROW(ParseNumber("1" + std::string(400, '0'), 1), Error);
  // The exponent itself is too large for a 64-bit integer, so reading it must not wrap round. With
  // zero digits before it the result is still 0, and with a minus sign it underflows to 0.
  EXPECT_THROW(ParseNumber("1e99999999999999999999", 1), Error);
  EXPECT_EQ(ParseNumber("0e99999999999999999999", 1), 0);
  EXPECT_EQ(ParseNumber("1e-99999999999999999999", 1), 0);
  EXPECT_EQ(ParseNumber("1.7976931348623157e308", 1), std::numeric_limits<double>::max());
}

using testing::ErrorOf;

TEST(RoundToDouble, OverflowIsTheSameErrorAsParseNumbers) {
  const long double max = std::numeric_limits<double>::max();
  // Exactly on this tie, rounding to even would go up to 2^1024, which a double cannot hold, so
  // the tie already counts as overflow. The next long double below it still rounds down to the
  // largest double. The test needs a long double with more precision than double.
  const long double halfway = 0x1.fffffffffffff8p+1023L;  // between the largest double and 2^1024
  for (long double sign : {1.0L, -1.0L}) {
    EXPECT_EQ(RoundToDouble(sign * max), sign * max);
    EXPECT_EQ(RoundToDouble(sign * std::nextafter(halfway, 0.0L)), sign * max);  // rounds down to it
    EXPECT_EQ(ErrorOf([&] { RoundToDouble(sign * halfway); }), "Floating point overflow");
    // 1e318 fits the wider exponent range of an 80-bit long double, so the overflow arises only in
    // the rounding to double.
    EXPECT_EQ(ErrorOf([&] { RoundToDouble(sign * 1e10L * 1e308L); }), "Floating point overflow");
  }
  EXPECT_EQ(RoundToDouble(0.1L), 0.1);
  EXPECT_EQ(ErrorOf([] { ParseNumber("1e309", 1); }), "Floating point overflow");
}

TEST(KeepChars, KeepsOnlyFileNameCharacters) {
  EXPECT_EQ(KeepChars("R-Test-1:200", FileNameChars), "R-Test-1200");
  EXPECT_EQ(KeepChars(" Blad \xE4 1 ", FileNameChars), "Blad1");
  EXPECT_EQ(KeepChars("K\xE4llare 2/A", FileNameChars), "Kllare2A");
  EXPECT_EQ(KeepChars(" \t\x01\r\n ", FileNameChars), "");
  EXPECT_EQ(KeepChars("a_Z.9", FileNameChars), "a_Z9");
  // 26 capitals, 26 small letters, 10 digits, the hyphen and the underscore make 64. The point is
  // not among them, so an extension must be added after the filtering.
  EXPECT_EQ(FileNameChars.count(), 64u);
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceChar(',', '.', "1,2,3"), "1.2.3");
  EXPECT_EQ(ReplaceChar(',', '.', ""), "");
}

}  // namespace
}  // namespace tessarin

#include <random>

#include "fixtures/format_reference.h"

namespace tessarin {
namespace {

TEST(FormatNumber, AgreesWithTheExactReference) {
  // The fixed seed makes a failure repeat on the next run with the same standard library.
  std::mt19937_64 random(20241215);
  std::uniform_int_distribution<std::uint64_t> anyBits;
  std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
  std::uniform_int_distribution<int> scale(0, 1000000);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> smallDecimals(0, 20);
  for (int round = 0; round < 200000; ++round) {
    double value;
    // The value goes by round % 4 and the arguments by round % 3 and round % 5. These share no
    // factor, so within 60 rounds each kind of value meets each way of choosing the arguments.
    switch (round % 4) {
      case 0: {  // any bit pattern
        std::uint64_t bits = anyBits(random);
        // Copying the bits also yields infinities, NaNs and subnormal numbers, which the reference
        // has to format alike.
        std::memcpy(&value, &bits, sizeof value);
        break;
      }
      case 1: value = coordinate(random); break;
      case 2:  // decimals with few digits, near the rounding ties
        // With 1234 drawn and round % 3 equal to 1 this is 1.2345, a near tie at three decimals
        // that the double's tiny error decides.
        value = static_cast<double>(scale(random)) / 1000.0 + 0.0005 * (round % 3);
        break;
      default:
        // Eighths are exact in binary, so these are true ties: 5 gives 0.625, halfway between 0.62
        // and 0.63.
        value = static_cast<double>(scale(random)) / 8.0;  // exact halves and eighths
        break;
    }
    int k = round % 3 == 0 ? anyByte(random) : smallDecimals(random);
    // Every fifth round uses the general form (255, 0); the others ask for the same count as
    // largest and smallest.
    auto maxD = static_cast<std::uint8_t>(round % 5 == 0 ? 255 : k);
    auto minD = static_cast<std::uint8_t>(round % 5 == 0 ? 0 : k);
    ASSERT_EQ(FormatNumber(value, maxD, minD), testing::ReferenceFormatNumber(value, maxD, minD))
        << std::hexfloat << value << " (" << int(maxD) << ", " << int(minD) << ")";
  }
}

}  // namespace
}  // namespace tessarin

namespace tessarin {
namespace {

// Every way the two byte arguments combine (no decimals with trimming below
// zero, fewer decimals than the smallest count, ...) on whole numbers, halves
// and the values near the edges of the 18 kept digits.
TEST(FormatNumber, AgreesWithTheExactReferenceForEveryKindOfByteArguments) {
  // The list has counts on both sides of 127, where the general form begins, and around the 17 and
  // 18 digits a double can fill.
  const int bytes[] = {0, 1, 2, 3, 5, 12, 16, 17, 18, 20, 127, 128, 147, 200, 254, 255};
  // 99999999999999984 is the double just below 1e17, 5e-324 is the smallest one above zero, and
  // 999999.9999995 carries through all its nines when cut to five decimals or fewer.
  const double values[] = {0.0,
                           1,
                           10,
                           100,
                           1650,
                           2550.5,
                           0.5,
                           0.05,
                           0.995,
                           9.5,
                           99.5,
                           1650.1665,
                           0.1,
                           1e-7,
                           123.456,
                           1e16,
                           99999999999999984.0,
                           1e17,
                           1.5e17,
                           1e19,
                           1e22,
                           5e-324,
                           999999.9999995,
                           2549.8335};
  for (double magnitude : values) {
    // Negating 0.0 gives -0.0, so the sign of zero is compared too.
    for (double value : {magnitude, -magnitude}) {
      for (int maxD : bytes) {
        // The full grid includes pairs whose smallest count exceeds the largest, such as (0, 20).
        // It makes 24 * 2 * 16 * 16 = 12288 comparisons.
        for (int minD : bytes) {
          ASSERT_EQ(
              FormatNumber(value, static_cast<std::uint8_t>(maxD), static_cast<std::uint8_t>(minD)),
              testing::ReferenceFormatNumber(value, static_cast<std::uint8_t>(maxD), static_cast<std::uint8_t>(minD)))
              << std::hexfloat << value << " (" << maxD << ", " << minD << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessarin
