/*
 * Pins the conversion of numbers to text and back, mostly through tables of input and expected
 * result. Parsing takes a default that comes back when the text is not a number as a whole.
 * Formatting must give the same text whatever the process locale says, which CommaLocale puts to
 * the test. That object changes LC_NUMERIC for the whole process, so it is kept local to a test
 * and restores the setting when it goes out of scope.
 */
#include "core/util/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Switches LC_NUMERIC to an installed locale whose decimal separator is a
// comma for the life of the object; Active() tells whether one was found.
class CommaLocale {
public:
    CommaLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        // The name is copied because a later setlocale call may overwrite the string it returned.
        saved = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "de_DE"}) {
            // Setting a locale is not enough: its separator must be a comma too, or the next name
            // is tried.
            if (std::setlocale(LC_NUMERIC, name) && LocaleDecimalSeparator() == ',') {
                active = true;
                return;
            }
        }
        // A locale that was set but had no comma may still be in force here.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    // Restoring in the destructor also covers a test that leaves early.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    bool Active() const { return active; }

private:
    std::string saved;
    bool active = false;
};

}  // namespace

TEST(IEStrToFloatDef, AcceptsEitherSeparatorUnderEitherLocale)
{
    struct Case {
        const char* text;
        char localeSeparator;
        long double expected;
    };
    // The expected values are exact in binary, so they can be compared for equality. "2,5E-1" is
    // 2.5 * 0.1 = 0.25.
    const Case cases[] = {
        {"1.5", '.', 1.5L},   {"1,5", '.', 1.5L},    {"1,5", ',', 1.5L},   {"1.5", ',', 1.5L},
        {" -2.25 ", '.', -2.25L}, {"+3", '.', 3.0L}, {"1e3", ',', 1000.0L}, {"2,5E-1", '.', 0.25L},
        {".5", '.', 0.5L},    {"7.", '.', 7.0L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IEStrToFloatDefSep(c.text, -1, c.localeSeparator), c.expected)
            << c.text << " with separator " << c.localeSeparator;
}

TEST(IEStrToFloatDef, FallsBackToTheDefault)
{
    // "inf", "nan" and "0x10" are forms that the C library's strtold accepts, but here they count
    // as no number.
    for (const char* text : {"", "abc", "1.2.3", "1,2,3", "1.5x", "e5", "1e", "--1", "inf", "nan", "0x10", "."})
        EXPECT_EQ(IEStrToFloatDefSep(text, 42.0L, '.'), 42.0L) << text;
    // A value too large for long double gives the default, not infinity.
    EXPECT_EQ(IEStrToFloatDefSep("1e99999", 42.0L, '.'), 42.0L);
    EXPECT_EQ(IEStrToFloatDef("not a number", -7.0L), -7.0L);
}

TEST(IEStrToFloatDef, UsesTheProcessLocale)
{
    EXPECT_EQ(IEStrToFloatDef("1.5", 0), 1.5L);
    EXPECT_EQ(IEStrToFloatDef("1,5", 0), 1.5L);
    // The checks above run under the starting locale, so the switch has to come after them.
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(IEStrToFloatDef("1,5", 0), 1.5L);
    EXPECT_EQ(IEStrToFloatDef("1.5", 0), 1.5L);
}

TEST(FloatToStrDot, GeneralFormatWithAPoint)
{
    struct Case {
        long double value;
        const char* text;
    };
    // At most 15 significant digits are kept and trailing zeros are dropped. 1234567890123456 has
    // 16 digits, so it is rounded and written with an exponent. On the small side 0.0001 stays
    // plain while 0.00001 becomes 1E-5.
    const Case cases[] = {
        {0.5L, "0.5"},
        {0, "0"},
        {-0.0L, "0"},
        {1, "1"},
        {-2.25L, "-2.25"},
        {100, "100"},
        {0.1, "0.1"},  // a double's binary error is below 15 digits
        {1.0L / 3, "0.333333333333333"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1e20L, "1E20"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {1.5e-7L, "1.5E-7"},
        {-1e-300L, "-1E-300"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrDot(c.value), c.text);
        EXPECT_EQ(FloatToStrDot2(c.value), c.text);
    }
}

TEST(FloatToStrDot, IsTheSameUnderACommaLocale)
{
    CommaLocale comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(FloatToStrDot(0.5L), "0.5");
    // The comma groups thousands here and the point marks the decimals, although the locale's
    // decimal separator is a comma.
    EXPECT_EQ(IEFloatToStrF(1234.5L, ffNumber, 15, 2), "1,234.50");
}

TEST(IEFloatToStrF, Formats)
{
    struct Case {
        long double value;
        TFloatFormat format;
        int32_t precision, digits;
        const char* text;
    };
    // For ffFixed and ffNumber the last number counts decimals. For ffExponent and ffGeneral it is
    // the least number of exponent digits: 2 gives E+03, 0 gives E-4 and 3 gives E020.
    const Case cases[] = {
        {3.14159L, ffFixed, 15, 2, "3.14"},
        {2.5L, ffFixed, 15, 0, "3"},  // halves away from zero
        {-0.125L, ffFixed, 15, 2, "-0.13"},
        {-0.001L, ffFixed, 15, 2, "0.00"},
        {9.996L, ffFixed, 3, 2, "10.00"},
        {1234.5L, ffFixed, 4, 2, "1235.00"},  // rounded to 4 significant digits
        {123456.789L, ffFixed, 4, 2, "1.235E5"},  // more whole digits than the precision
        {1e20L, ffFixed, 15, 2, "1E20"},
        {1234567.891L, ffNumber, 15, 2, "1,234,567.89"},
        {-999.5L, ffNumber, 15, 1, "-999.5"},
        {1234.5L, ffExponent, 4, 2, "1.235E+03"},
        {0.00012L, ffExponent, 3, 0, "1.20E-4"},
        {12.5L, ffGeneral, 15, 0, "12.5"},
        {1e20L, ffGeneral, 15, 3, "1E020"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IEFloatToStrF(c.value, c.format, c.precision, c.digits), c.text)
            << double(c.value) << " format " << int(c.format);
}

TEST(IntegerText, ToAndFromText)
{
    EXPECT_EQ(IEIntToStr(-12), "-12");
    EXPECT_EQ(IEIntToStr(int64_t(1) << 40), "1099511627776");
    EXPECT_EQ(IEIntToHex(255, 4), "00FF");
    // The digit count is a minimum and cuts nothing: a 32-bit -1 shows all its eight digits.
    EXPECT_EQ(IEIntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IEIntToHex(int64_t(0xABCDEF0123ll), 1), "ABCDEF0123");

    struct Case {
        const char* text;
        int32_t expected;
    };
    // Hex text may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is one
    // above the maximum and gives the default. Spaces may lead but not trail.
    const Case cases[] = {
        {"42", 42},         {"  -17", -17},   {"+5", 5},          {"$FF", 255},          {"0x1f", 31},
        {"-$10", -16},      {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 99}, {"$100000000", 99}, {"", 99},          {"12a", 99},           {"4 ", 99},
        {"$", 99},          {"0x", 99},       {"- 3", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IEStrToIntDef(c.text, 99), c.expected) << '"' << c.text << '"';
}
