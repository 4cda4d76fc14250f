/*
 * Supplies the weighting curves of the two-pass filter as plain functions of the signed distance
 * from a target pixel's centre, gathered in a table indexed by filter value. BuildContributors
 * calls them through that table and divides each list of weights by its sum, so a curve only has
 * to have the right shape, not an exact total.
 */
#include "core/resample/resample_filters.h"

#include <cmath>
#include <numbers>

namespace {

double TriangleKernel(double X)
{
    const double T = std::fabs(X);
    return T < 1.0 ? 1.0 - T : 0.0;
}

double HermiteKernel(double X)
{
    const double T = std::fabs(X);
    return T < 1.0 ? (2.0 * T - 3.0) * T * T + 1.0 : 0.0;
}

double BellKernel(double X)
{
    const double T = std::fabs(X);
    if (T < 0.5)
        return 0.75 - T * T;
    if (T < 1.5)
        return 0.5 * (T - 1.5) * (T - 1.5);
    return 0.0;
}

double BSplineKernel(double X)
{
    const double T = std::fabs(X);
    if (T < 1.0)
        return 0.5 * T * T * T - T * T + 2.0 / 3.0;
    if (T < 2.0)
        return (2.0 - T) * (2.0 - T) * (2.0 - T) / 6.0;
    return 0.0;
}

double Sinc(double X)
{
    // At X = 0 the quotient below would be 0 / 0; its limit there is 1.
    if (X == 0.0)
        return 1.0;
    const double P = X * std::numbers::pi;
    return std::sin(P) / P;
}

double Lanczos3Kernel(double X)
{
    return std::fabs(X) < 3.0 ? Sinc(X) * Sinc(X / 3.0) : 0.0;
}

double MitchellKernel(double X)
{
    const double T = std::fabs(X);
    if (T < 1.0)
        return (7.0 * T * T * T - 12.0 * T * T + 16.0 / 3.0) / 6.0;
    if (T < 2.0)
        return (-(7.0 / 3.0) * T * T * T + 12.0 * T * T - 20.0 * T + 32.0 / 3.0) / 6.0;
    return 0.0;
}

double BoxKernel(double X)
{
    // Half-open, so a position midway between two pixels counts once: 0.5 gives 1 and -0.5 gives
    // 0.
    return X > -0.5 && X <= 0.5 ? 1.0 : 0.0;
}

double LinearKernel(double X)
{
    if (X >= -1.0 && X < 0.0)
        return 1.0 + X;
    if (X >= 0.0 && X < 1.0)
        return 1.0 - X;
    return 0.0;
}

}  // namespace

// Entries must stay in the order of TResampleFilter.
const TResampleKernel ResampleFilterTable[9] = {
    {nullptr, 0.0},         {TriangleKernel, 1.0}, {HermiteKernel, 1.0}, {BellKernel, 1.5}, {BSplineKernel, 2.0},
    {Lanczos3Kernel, 3.0}, {MitchellKernel, 2.0}, {BoxKernel, 1.0},     {LinearKernel, 1.0},
};
