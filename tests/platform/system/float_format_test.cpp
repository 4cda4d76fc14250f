/*
 * Checks turning numbers into text, by a format picture and by the fixed and general styles, and
 * turning text back into numbers. Most calls are handed their separators as a TFormatSettings, so
 * the machine's locale plays no part in them. Only the last test replaces the process-wide
 * settings, and it puts them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/exceptions.h"
#include "platform/system/float_format.h"

namespace {

// The decimal separator comes first, then the thousands separator: 1234.5 reads "1,234.50" with
// Dot and "1.234,50" with German under a ",0.00" picture.
const TFormatSettings Dot{".", ","};
const TFormatSettings German{",", "."};

TEST(FloatFormat, FormatFloatSectionsGroupingAndRounding)
{
    struct Case {
        const char* Format;
        long double Value;
        const char* Text;
    };
    // Semicolons part the sections for positive, negative and zero values. The negative section
    // writes its own marks, so -5 becomes "(5)" without a sign. The section follows the rounded
    // value: -0.4 rounds to 0 and is written as zero. 1.005 has no exact binary form; cut to 18
    // digits it is 1.005 again, and the half then goes up to 1.01.
    const std::vector<Case> Cases = {
        {",0;(,0)", 1234, "1,234"},
        {",0;(,0)", -5, "(5)"},
        {",0;(,0)", 0, "0"},
        {",0;(,0)", 1234567.4L, "1,234,567"},
        {",0;(,0)", -0.4L, "0"},      // rounds to zero: no sign, no brackets
        {",0;(,0)", 2.5L, "3"},       // halves away from zero in texts
        {",0;(,0)", -2.5L, "(3)"},
        {",0;(,0)", 99999999999.0L, "99,999,999,999"},
        {"0.00", 1.005L, "1.01"},     // 18 significant digits first
        {"0.##", 1.5L, "1.5"},
        {"0.##", 2, "2"},
        {"#,##0.0", 1234.56L, "1,234.6"},
        {"000", 7, "007"},
        {"0", -7, "-7"},              // one section: the sign is written
        {"0;-0;'zero'", 0, "zero"},
        {"'$'0", 5, "$5"},
        {"", 1.5L, "1.5"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatFloat(C.Format, C.Value, Dot), C.Text) << C.Format << " " << static_cast<double>(C.Value);
    EXPECT_EQ(FormatFloat(",0.00;(,0.00)", -1234.5L, German), "(1.234,50)");
}

TEST(FloatFormat, FixedAndGeneralTexts)
{
    EXPECT_EQ(FloatToStrF(2.5L, ffFixedText, 18, 1, Dot), "2.5");
    EXPECT_EQ(FloatToStrF(-5, ffFixedText, 18, 0, Dot), "-5");
    EXPECT_EQ(FloatToStrF(1000000, ffFixedText, 18, 0, Dot), "1000000");  // no grouping
    EXPECT_EQ(FloatToStrF(0.125L, ffFixedText, 18, 2, German), "0,13");
    EXPECT_EQ(FloatToStrF(-0.4L, ffFixedText, 18, 0, Dot), "0");
    // The number has 21 digits before the point, more than the 18 allowed, so the exponent form
    // takes over.
    EXPECT_EQ(FloatToStrF(1.5e20L, ffFixedText, 18, 0, Dot), "1.5E20");  // beyond the precision
    EXPECT_EQ(FloatToStrF(1, ffGeneralText, 15, 0, Dot), "1");
    EXPECT_EQ(FloatToStrF(0.1L, ffGeneralText, 15, 0, Dot), "0.1");
    EXPECT_EQ(FloatToStrF(1e-7L, ffGeneralText, 15, 0, Dot), "1E-7");
}

TEST(FloatFormat, StrictConversionAcceptsOnlyNumbers)
{
    struct Case {
        const char* Text;
        bool Valid;
        long double Value;
    };
    // Blanks around the number are accepted, but thousands separators, an exponent without digits,
    // trailing letters and "nan" are not. "1e99999" is well formed but larger than a long double
    // can hold, so it is refused too.
    const std::vector<Case> Cases = {
        {"12", true, 12},      {" -3.5 ", true, -3.5L}, {"+4", true, 4},   {"1e3", true, 1000},
        {"2.", true, 2},       {".5", true, 0.5L},      {"", false, 0},    {"abc", false, 0},
        {"1.2.3", false, 0},   {"1,234", false, 0},     {"1e", false, 0},  {"--1", false, 0},
        {"1e99999", false, 0}, {"nan", false, 0},       {"12a", false, 0},
    };
    for (const Case& C : Cases) {
        long double V = -1;
        EXPECT_EQ(TryStrToFloat(C.Text, V, Dot), C.Valid) << C.Text;
        // After a refusal the content of V is left open, so it is compared only for valid texts.
        if (C.Valid) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
    }
    long double V = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", V, German));
    EXPECT_EQ(V, 1.5L);

    // The two calls below take no settings argument, so known process-wide ones are set for them.
    // The checks are EXPECTs, which go on after a failure, so the restoring line is still reached.
    const TFormatSettings Saved = FormatSettings();
    SetFormatSettings(Dot);
    EXPECT_THROW(StrToFloat("x1"), EConvertError);
    EXPECT_EQ(StrToFloatDef("x1", 7), 7);
    SetFormatSettings(Saved);
}

}  // namespace
