// Colour shades on the 0..240 hue/saturation/luminance scale the kit uses
// for flat frames, tinted bevels and hot colours.

#include <algorithm>
#include <cstdlib>

#include "controls/common/RzCommon.h"
#include "platform/system/rounding.h"

// Greys have Max equal to Min, so hue and saturation stay 0 and nothing divides by zero. Pure red
// gives hue 0, saturation 240, luminance 120.
void ColorToHueSatLum(TColor Color, uint8_t& Hue, uint8_t& Sat, uint8_t& Lum)
{
    const TColor C = ColorToRGB(Color);
    const double R = GetRValue(C) / 255.0;
    const double G = GetGValue(C) / 255.0;
    const double B = GetBValue(C) / 255.0;
    const double Max = std::max({R, G, B});
    const double Min = std::min({R, G, B});
    const double L = (Max + Min) / 2;
    double H = 0;
    double S = 0;
    if (Max != Min) {
        const double D = Max - Min;
        S = L < 0.5 ? D / (Max + Min) : D / (2 - Max - Min);
        if (R == Max)
            H = (G - B) / D;
        else if (G != Max)  // blue is the maximum
            H = (R - G) / D + 4;
        else
            H = (B - R) / D + 2;
        H = H / 6;
        // Reds with more blue than green come out negative and wrap round the circle: RGB(255, 0,
        // 128) gives about -0.084, then 0.916, stored as hue 220.
        if (H < 0)
            H += 1;
    }
    Hue = static_cast<uint8_t>(Round(H * 240));
    Sat = static_cast<uint8_t>(Round(S * 240));
    Lum = static_cast<uint8_t>(Round(L * 240));
}

uint8_t HueOfColor(TColor Color)
{
    uint8_t H, S, L;
    ColorToHueSatLum(Color, H, S, L);
    return H;
}

TColor HueSatLumToColor(uint8_t Hue, uint8_t Sat, uint8_t Lum)
{
    const double L = Lum / 240.0;
    const double S = Sat / 240.0;
    // V is the strongest channel and M the weakest. Returning early for black avoids dividing by a
    // zero V below.
    const double V = L < 0.5 ? L * (1 + S) : L + S - L * S;
    if (V <= 0)
        return clBlack;

    // The hue is spread over 239, not 240: hues 239 and 240 land in sextant
    // 6, which paints like sextant 0.
    const double H6 = Hue / 239.0 * 6;
    const int Sextant = static_cast<int>(H6);
    const double F = H6 - Sextant;
    const double M = 2 * L - V;
    // F is how far the hue has moved through its sextant: A climbs from M towards V while Bv falls
    // from V towards M.
    const double W = V * ((V - M) / V) * F;
    const double A = M + W;
    const double Bv = V - W;

    double R, G, B;
    switch (Sextant) {
    case 1: R = Bv; G = V; B = M; break;
    case 2: R = M; G = V; B = A; break;
    case 3: R = M; G = Bv; B = V; break;
    case 4: R = A; G = M; B = V; break;
    case 5: R = V; G = M; B = Bv; break;
    default: R = V; G = A; B = M; break;
    }
    auto Channel = [](double X) { return static_cast<uint8_t>(Round(std::min(X, 1.0) * 255)); };
    return RGB(Channel(R), Channel(G), Channel(B));
}

TColor ShadeDarker(TColor Color, uint8_t Amount)
{
    uint8_t H, S, L;
    ColorToHueSatLum(Color, H, S, L);
    // Clamped at 0, so darkening luminance 30 by 50 gives black instead of wrapping to 236.
    return HueSatLumToColor(H, S, static_cast<uint8_t>(std::max(L - Amount, 0)));
}

TColor ShadeLighter(TColor Color, uint8_t Amount)
{
    uint8_t H, S, L;
    ColorToHueSatLum(Color, H, S, L);
    // Up to 255, past the 240 of full luminance: the conversion back cuts
    // each channel at white.
    return HueSatLumToColor(H, S, static_cast<uint8_t>(std::min(L + Amount, 255)));
}

TColor ShadeColor(TColor Color, int32_t Adjustment)
{
    // Widened before negation because the lowest int32_t has no positive counterpart. The cast
    // keeps eight bits, so amounts must stay within 255 either way.
    if (Adjustment < 0)
        return ShadeDarker(Color, static_cast<uint8_t>(-static_cast<int64_t>(Adjustment)));
    if (Adjustment > 0)
        return ShadeLighter(Color, static_cast<uint8_t>(Adjustment));
    // No round trip here, so a system colour stays unresolved.
    return Color;
}

// Weight is the share of Color1: 255 gives Color1 and 0 gives Color2.
TColor MixColors(TColor Color1, TColor Color2, uint8_t Weight)
{
    const TColor C1 = ColorToRGB(Color1);
    const TColor C2 = ColorToRGB(Color2);
    // The weight is a single-precision ratio; halfway mixes round by it.
    const double W = static_cast<float>(Weight / 255.0f);
    auto Mix = [W](uint8_t A, uint8_t B) { return static_cast<uint8_t>(Round(A * W + (1 - W) * B)); };
    return RGB(Mix(GetRValue(C1), GetRValue(C2)), Mix(GetGValue(C1), GetGValue(C2)),
               Mix(GetBValue(C1), GetBValue(C2)));
}

// Saturation is ignored and greys have hue 0, so a grey can match a red of similar luminance.
bool ColorsAlike(TColor Color1, TColor Color2)
{
    uint8_t H1, S1, L1, H2, S2, L2;
    ColorToHueSatLum(Color1, H1, S1, L1);
    ColorToHueSatLum(Color2, H2, S2, L2);
    return std::abs(H1 - H2) < 20 && std::abs(L1 - L2) < 60;
}

TColor OppositeHueColor(TColor Color, uint8_t Lum)
{
    const int H = HueOfColor(Color);
    // Half a turn on the 240 circle: 30 becomes 150 and 200 becomes 80.
    const int Opposite = H < 120 ? H + 120 : H - 120;
    return HueSatLumToColor(static_cast<uint8_t>(Opposite), 240, Lum);
}
