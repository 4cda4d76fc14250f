// CIE L*a*b* (D65 white, sRGB primaries) and HSL conversions of single
// colours.

#include <algorithm>
#include <array>

#include "core/convert/pixel_conversion.h"
#include "core/util/numeric_routines.h"
#include "platform/system/rounding.h"

namespace {

// sRGB byte to linear light. Only 256 inputs exist, so they are computed
// once (the initialisation of a function-local static is thread-safe).
const std::array<double, 256>& LinearTable()
{
    static const std::array<double, 256> Table = [] {
        std::array<double, 256> T{};
        for (int i = 0; i < 256; ++i) {
            const double X = i / 255.0;
            // The sRGB curve is a straight line near black and a power above it. Byte 10 (0.0392)
            // takes the line, byte 11 (0.0431) the power.
            T[size_t(i)] = X <= 0.04045 ? X / 12.92 : double(DoublePower((X + 0.055) / 1.055, 2.4));
        }
        return T;
    }();
    return Table;
}

// The cube root is replaced by a straight line near zero, where its slope would grow without
// bound. Both branches give about 0.2069 at the limit.
double LabF(double T)
{
    return T > 0.008856 ? double(DoublePower(T, 1.0 / 3.0)) : 7.787 * T + 16.0 / 116.0;
}

double LabFInverse(double T)
{
    // Testing the cube, not T, lets the same limit as in LabF choose the branch. The constant
    // subtracted is 16/116.
    const double Cube = T * T * T;
    return Cube > 0.008856 ? Cube : (T - 0.13793103448) / 7.787;
}

// Linear light back to an sRGB byte, nearest with ties to even.
uint8_t GammaByte(double V)
{
    // Negative input takes the linear branch, so the power never sees a negative base; the clamp
    // then brings it to 0.
    V = V <= 0.0031308 ? 12.92 * V : 1.055 * double(DoublePower(V, 1 / 2.4)) - 0.055;
    return uint8_t(std::clamp(Round(V * 255), 0, 255));
}

int8_t SignedByte(double V)
{
    return int8_t(std::clamp(Trunc(V), -128, 127));
}

uint8_t UnitToByte(double V)
{
    return uint8_t(std::clamp(Round(V * 255), 0, 255));
}

// One channel as a function of hue, with T in turns. It climbs from P to Q over the first sixth,
// holds Q until one half, falls back to P by two thirds and stays there. T is wrapped by one turn
// only, enough for a hue in 0..1 shifted by a third.
double HueToRgb(double P, double Q, double T)
{
    if (T < 0)
        T += 1;
    if (T > 1)
        T -= 1;
    if (6 * T < 1)
        return P + (Q - P) * 6 * T;
    if (2 * T < 1)
        return Q;
    if (3 * T < 2)
        return P + (Q - P) * (2.0 / 3.0 - T) * 6;
    return P;
}

}  // namespace

TCIELab RGBToCIELab(uint32_t Color)
{
    const TRGB C = PackedToTRGB(Color);
    const std::array<double, 256>& Lin = LinearTable();
    const double R = Lin[C.r], G = Lin[C.g], B = Lin[C.b];
    // X and Z are divided by the white point so that white comes out near 1 on all three axes; Y
    // already does.
    const double X = (0.412453 * R + 0.35758 * G + 0.180423 * B) / 0.95047;
    const double Y = 0.212671 * R + 0.71516 * G + 0.072169 * B;
    const double Z = (0.019334 * R + 0.119193 * G + 0.950227 * B) / 1.088883;
    const double FX = LabF(X), FY = LabF(Y), FZ = LabF(Z);
    // Both forms give about 8 at the limit, so lightness has no jump there.
    const double L = Y > 0.008856 ? 116 * FY - 16 : Y * 903.3;
    TCIELab Lab;
    Lab.l = uint8_t(std::clamp(Trunc(L * 2.5), 0, 255));
    Lab.a = SignedByte((FX - FY) * 500);
    Lab.b = SignedByte((FY - FZ) * 200);
    return Lab;
}

TRGB CIELabToRGB(TCIELab Lab)
{
    const double FY = (Lab.l * 0.39215686275 + 16) / 116;
    const double FX = FY + Lab.a / 500.0;
    const double FZ = FY - Lab.b / 200.0;
    const double X = LabFInverse(FX) * 0.95047;
    const double Y = LabFInverse(FY);
    const double Z = LabFInverse(FZ) * 1.08883;
    // Lab can describe colours outside sRGB, so these sums may leave 0..1; GammaByte clamps them.
    const double R = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    const double G = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    const double B = 0.0557 * X - 0.204 * Y + 1.057 * Z;
    return TRGB{GammaByte(B), GammaByte(G), GammaByte(R)};
}

void RGBToHSL(double& H, double& S, double& L, uint32_t Color)
{
    const TRGB C = PackedToTRGB(Color);
    const double R = C.r / 255.0, G = C.g / 255.0, B = C.b / 255.0;
    const double Max = std::max({R, G, B});
    const double Min = std::min({R, G, B});
    L = (Max + Min) / 2;
    // Greys have no hue. Leaving here also avoids dividing by zero: D is 0 for every grey, and the
    // saturation divisor is 0 for black or white.
    if (Max == Min) {
        H = S = 0;
        return;
    }
    const double D = Max - Min;
    S = L >= 0.5 ? D / (2 - Max - Min) : D / (Max + Min);
    // The largest channel picks the third of the colour circle, counted in sixths. For (255, 0,
    // 128), H is about -0.502, then -0.084 after the division, and the final wrap makes it 0.916.
    if (Max == R)
        H = (G - B) / D;
    else if (Max == G)
        H = (B - R) / D + 2;
    else
        H = (R - G) / D + 4;
    H /= 6;
    if (H < 0)
        H += 1;
}

void HSLToRGB(TRGB& Color, double H, double S, double L)
{
    // Only one turn is added or removed, so H is expected within -1..2.
    if (H < 0)
        H += 1;
    else if (H > 1)
        H -= 1;
    S = std::clamp(S, 0.0, 1.0);
    L = std::clamp(L, 0.0, 1.0);
    if (S == 0) {
        const uint8_t V = UnitToByte(L);
        Color = TRGB{V, V, V};
        return;
    }
    // Q is the highest channel value and P the lowest, with L midway between them. S = 1 and L =
    // 0.5 give Q = 1 and P = 0, so H = 0 yields pure red.
    const double Q = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double P = 2 * L - Q;
    Color.r = UnitToByte(HueToRgb(P, Q, H + 1.0 / 3.0));
    Color.g = UnitToByte(HueToRgb(P, Q, H));
    Color.b = UnitToByte(HueToRgb(P, Q, H - 1.0 / 3.0));
}
