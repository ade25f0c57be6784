#include "engine/services/BigInteger.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

using engine::BigInteger;

namespace {

BigInteger Big(const char* text) {
    const std::optional<BigInteger> value = BigInteger::Parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(BigInteger());
}

BigInteger PowerOfTwo(unsigned exponent) {
    BigInteger result = 1;
    for (unsigned i = 0; i < exponent; ++i) result *= 2;
    return result;
}

} // namespace

TEST(BigIntegerText, ParseAndPrintRoundTrip) {
    struct Case {
        const char* input;
        const char* printed;
    };
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"000", "0"},
        {"007", "7"},
        {"-42", "-42"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"-18446744073709551617", "-18446744073709551617"},
        {"340282366920938463463374607431768211456", "340282366920938463463374607431768211456"},
    };
    for (const Case& c : cases) {
        const std::optional<BigInteger> parsed = BigInteger::Parse(c.input);
        ASSERT_TRUE(parsed.has_value()) << c.input;
        EXPECT_EQ(parsed->ToString(), c.printed) << c.input;
    }
}

TEST(BigIntegerText, ParseRejectsAnythingButDigitsAndALeadingMinus) {
    const char* const rejected[] = {"", "-", "+1", " 1", "1 ", "1e3", "1.0", "--1", "0x10", "1-", "1,000", "٣"};
    for (const char* text : rejected) EXPECT_FALSE(BigInteger::Parse(text).has_value()) << '"' << text << '"';
    // A string_view that is not null-terminated must not read past its end.
    const std::string buffer = "12345";
    EXPECT_EQ(BigInteger::Parse(std::string_view(buffer).substr(0, 3))->ToString(), "123");
}

TEST(BigIntegerConversion, FromIntegersIsExact) {
    EXPECT_EQ(BigInteger().ToString(), "0");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::int64_t>::min()).ToString(), "-9223372036854775808");
    EXPECT_EQ(BigInteger(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
    EXPECT_EQ(BigInteger(-1).ToString(), "-1");
    EXPECT_EQ(BigInteger(std::uint8_t{255}).ToString(), "255");
}

TEST(BigIntegerConversion, FromDoubleTruncatesTowardZero) {
    struct Case {
        double input;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.999, "0"},
        {1.9, "1"},
        {-1.9, "-1"},
        {-0.5, "0"},
        {1e20, "100000000000000000000"},
        {18446744073709551616.0, "18446744073709551616"},
        {-9007199254740993.0, "-9007199254740992"}, // the literal itself rounds to 2^53
        {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BigInteger::FromDouble(c.input).ToString(), c.expected) << c.input;
        EXPECT_EQ(BigInteger::TryFromDouble(c.input)->ToString(), c.expected) << c.input;
    }
}

TEST(BigIntegerConversion, NonFiniteDoubles) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(BigInteger::TryFromDouble(nan).has_value());
    EXPECT_FALSE(BigInteger::TryFromDouble(inf).has_value());
    EXPECT_FALSE(BigInteger::TryFromDouble(-inf).has_value());

    EXPECT_EQ(BigInteger::FromDouble(nan), 0);
    const BigInteger largest = BigInteger::FromDouble(DBL_MAX);
    EXPECT_EQ(largest.DigitCount(), 309u);
    EXPECT_EQ(largest.ToString().substr(0, 17), "17976931348623157");
    EXPECT_EQ(BigInteger::FromDouble(inf), largest);
    EXPECT_EQ(BigInteger::FromDouble(-inf), -largest);
    EXPECT_EQ(BigInteger::FromDouble(inf).ToDouble(), DBL_MAX);
}

TEST(BigIntegerConversion, ToDoubleRoundsToNearestEven) {
    const BigInteger twoTo53 = PowerOfTwo(53);
    const BigInteger maxDouble = BigInteger::FromDouble(DBL_MAX);
    // DBL_MAX's last mantissa bit is worth 2^971, so half an ulp there is 2^970.
    struct Case {
        const char* name;
        BigInteger value;
        double expected;
    };
    const Case cases[] = {
        {"zero", 0, 0.0},
        {"2^53 + 1 ties down to even", twoTo53 + 1, 9007199254740992.0},
        {"2^53 + 3 ties up to even", twoTo53 + 3, 9007199254740996.0},
        {"-(2^53 + 3)", -(twoTo53 + 3), -9007199254740996.0},
        {"2^64 - 1", BigInteger(std::numeric_limits<std::uint64_t>::max()), 18446744073709551616.0},
        {"just above a tie rounds up", twoTo53 * 1024 + 1024 + 1, 9223372036854777856.0},
        {"DBL_MAX", maxDouble, DBL_MAX},
        {"below half an ulp past DBL_MAX", maxDouble + PowerOfTwo(970) - 1, DBL_MAX},
        {"half an ulp past DBL_MAX ties to infinity", maxDouble + PowerOfTwo(970), HUGE_VAL},
        {"10^309", BigInteger::Pow10(309), HUGE_VAL},
        {"-10^400", -BigInteger::Pow10(400), -HUGE_VAL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.ToDouble(), c.expected) << c.name;
}

TEST(BigIntegerConversion, ToDoubleAgreesWithCorrectlyRoundedStrtod) {
    const char* const decimals[] = {
        "123456789012345678901234567890",
        "-98765432109876543210987654321",
        "100000000000000000000000",
        "9007199254740993",
        "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
        // DBL_MAX exactly, written out
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955863276687817154045895"
        "35143824642343213268894641827684675467035375169860499105765512820762454900903893289440758685084551339423045832"
        "36903222948165808559332123348274797826204144723168738177180919299881250404026184124858368",
    };
    for (const char* text : decimals) {
        EXPECT_EQ(Big(text).ToDouble(), std::strtod(text, nullptr)) << text;
    }
}

TEST(BigIntegerConversion, ToInt64OnlyWhenItFits) {
    const BigInteger max = std::numeric_limits<std::int64_t>::max();
    const BigInteger min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(max.ToInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(min.ToInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(BigInteger(-5).ToInt64(), -5);
    EXPECT_FALSE((max + 1).ToInt64().has_value());
    EXPECT_FALSE((min - 1).ToInt64().has_value());
    EXPECT_FALSE(PowerOfTwo(64).ToInt64().has_value());
    EXPECT_FALSE((-PowerOfTwo(64)).ToInt64().has_value());
}

TEST(BigIntegerArithmetic, CarriesPastSixtyFourBits) {
    const BigInteger max64 = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ((max64 + 1).ToString(), "18446744073709551616");
    EXPECT_EQ((max64 * max64).ToString(), "340282366920938463426481119284349108225");
    EXPECT_EQ((BigInteger(std::numeric_limits<std::int64_t>::min()) - 1).ToString(), "-9223372036854775809");
    EXPECT_EQ((BigInteger(3) - 10).ToString(), "-7");

    BigInteger total;
    total += max64;
    total += max64;
    total -= Big("36893488147419103229");
    EXPECT_EQ(total, 1);
    EXPECT_EQ(BigInteger::Pow10(0), 1);
    EXPECT_EQ(BigInteger::Pow10(20).ToString(), "100000000000000000000");
}

TEST(BigIntegerComparison, OrdersAcrossSignsAndWidths) {
    const BigInteger big = PowerOfTwo(64);
    const BigInteger minusOne = -1;
    EXPECT_TRUE(big > std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(std::numeric_limits<std::uint64_t>::max() < big);
    EXPECT_TRUE(big > std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(minusOne < 0u); // no unsigned wrap-around
    EXPECT_FALSE(minusOne == std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(minusOne == -1);
    EXPECT_TRUE(BigInteger(std::numeric_limits<std::uint64_t>::max()) == std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(BigInteger(std::numeric_limits<std::int64_t>::min()) == std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(big <=> big + 1, std::strong_ordering::less);
    EXPECT_EQ(-big <=> minusOne, std::strong_ordering::less);
    EXPECT_EQ(Big("-0") <=> BigInteger(), std::strong_ordering::equal);
    EXPECT_TRUE(5 < BigInteger(6));
    EXPECT_TRUE(big.IsNegative() == false && (-big).IsNegative() && !BigInteger().IsNegative());
}

TEST(BigIntegerDigits, CountsDecimalDigitsOfTheAbsoluteValue) {
    EXPECT_EQ(BigInteger().DigitCount(), 1u);
    EXPECT_EQ(BigInteger(-999).DigitCount(), 3u);
    for (unsigned k = 1; k <= 60; ++k) {
        EXPECT_EQ(BigInteger::Pow10(k).DigitCount(), k + 1) << "10^" << k;
        EXPECT_EQ((BigInteger::Pow10(k) - 1).DigitCount(), k) << "10^" << k << " - 1";
        EXPECT_EQ((-BigInteger::Pow10(k)).DigitCount(), k + 1) << "-10^" << k;
    }
}

TEST(BigIntegerValue, CopiesAreIndependentAndMovedFromIsZero) {
    BigInteger original = Big("123456789012345678901234567890");
    BigInteger copy = original;
    copy += 1;
    EXPECT_EQ(original.ToString(), "123456789012345678901234567890");

    BigInteger moved = std::move(original);
    EXPECT_EQ(moved.ToString(), "123456789012345678901234567890");
    EXPECT_EQ(original, 0); // NOLINT(bugprone-use-after-move): a moved-from value is a valid zero
    original += 5;
    EXPECT_EQ(original, 5);

    BigInteger target = 7;
    target = std::move(copy);
    EXPECT_EQ(target.ToString(), "123456789012345678901234567891");
    EXPECT_EQ(copy, 0); // NOLINT(bugprone-use-after-move)
    const BigInteger& alias = target;
    target = alias; // self-assignment keeps the value
    EXPECT_EQ(target.ToString(), "123456789012345678901234567891");
}
