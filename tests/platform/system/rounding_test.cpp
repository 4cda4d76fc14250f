/*
 * Pins down how floating-point values become integers: Round goes to the nearest with halves to
 * the even neighbour, and Trunc cuts toward zero. Values out of range stop at the nearest limit of
 * the integer type, and NaN gives 0. The 32-bit functions run from tables, the 64-bit ones are
 * checked singly with long double arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/system/rounding.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();

struct Case32 {
    double X;
    int32_t Expected;
};

TEST(Rounding, RoundGoesToNearestWithHalvesToEven)
{
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting would wrongly
    // give 1. -2147483647.5 lies between an odd number and the even -2147483648, which is the
    // lowest value that still fits.
    const Case32 Cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},     {3.5, 4},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
        {2.4, 2},   {2.6, 3},   {-2.6, -3},   {0.49999999999999994, 0},       {254.5, 254},
        {255.5, 256}, {2147483646.5, 2147483646}, {-2147483647.5, -2147483648},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Round(C.X), C.Expected) << "Round(" << C.X << ")";
}

TEST(Rounding, RoundAndTruncSaturateAndMapNaNToZero)
{
    // The last row differs between the functions: -2147483648.9 would round to -2147483649 and has
    // to be held at the minimum, while cutting it gives the minimum directly.
    const struct {
        double X;
        int32_t RoundExpected;
        int32_t TruncExpected;
    } Cases[] = {
        {NaN, 0, 0},
        {Inf, Max32, Max32},
        {-Inf, Min32, Min32},
        {1e300, Max32, Max32},
        {-1e300, Min32, Min32},
        {3e9, Max32, Max32},
        {-3e9, Min32, Min32},
        {2147483647.4, Max32, Max32},
        {-2147483648.9, Min32, Min32},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(Round(C.X), C.RoundExpected) << "Round(" << C.X << ")";
        EXPECT_EQ(Trunc(C.X), C.TruncExpected) << "Trunc(" << C.X << ")";
    }
}

TEST(Rounding, TruncCutsTowardZero)
{
    const Case32 Cases[] = {{2.9, 2}, {-2.9, -2}, {-0.999, 0}, {0.999, 0}, {7.0, 7}, {-7.0, -7}, {2147483646.99, 2147483646}};
    for (const auto& C : Cases)
        EXPECT_EQ(Trunc(C.X), C.Expected) << "Trunc(" << C.X << ")";
}

TEST(Rounding, SixtyFourBitVariantsUseExtendedPrecision)
{
    // 2^62 + 0.5 needs all 64 mantissa bits of long double: a double would
    // already have lost the half.
    const long double Half = 4611686018427387904.5L;
    EXPECT_EQ(Round64(Half), INT64_C(4611686018427387904));
    // Half + 1 is 2^62 + 1.5, whose even neighbour is 2^62 + 2, so this half goes up while the one
    // above goes down.
    EXPECT_EQ(Round64(Half + 1), INT64_C(4611686018427387906));
    EXPECT_EQ(Trunc64(Half), INT64_C(4611686018427387904));
    EXPECT_EQ(Trunc64(-Half), -INT64_C(4611686018427387904));
    EXPECT_EQ(Round64(2.5L), 2);
    EXPECT_EQ(Round64(-3.5L), -4);

    const long double LNaN = std::numeric_limits<long double>::quiet_NaN();
    const long double LInf = std::numeric_limits<long double>::infinity();
    EXPECT_EQ(Round64(LNaN), 0);
    EXPECT_EQ(Trunc64(LNaN), 0);
    EXPECT_EQ(Round64(LInf), Max64);
    EXPECT_EQ(Trunc64(-LInf), Min64);
    // 1e19 lies beyond 2^63, which is about 9.22e18, so the result stops at the limit.
    EXPECT_EQ(Round64(1e19L), Max64);
    EXPECT_EQ(Trunc64(-1e19L), Min64);
    EXPECT_EQ(Trunc64(9223372036854775807.0L), Max64);  // rounds up to 2^63 in the literal
}

}  // namespace
