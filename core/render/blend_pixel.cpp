// Blend operations and display adjustments of the rendering.

#include "core/render/blend_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/convert/conversion_formulas.h"
#include "core/convert/pixel_conversion.h"
#include "core/defaults/library_defaults.h"
#include "platform/system/rounding.h"

namespace {

// Must run before a result is narrowed to uint8_t, which would wrap 256 to 0.
inline int32_t Clamp255(int64_t V)
{
    return V < 0 ? 0 : V > 255 ? 255 : int32_t(V);
}

// One channel of the operations that work channel by channel; d is the
// destination, s the source. Integer division truncates, as the formulas
// are written with div.
int32_t BlendChannel(int32_t d, int32_t s, TIEBlendOperation Op)
{
    switch (Op) {
    case ieboAdd:
        return Clamp255(d + s);
    case ieboDifference:
        return std::abs(d - s);
    case ieboDivide:
        // A source of 0 divides by 1 and leaves d unchanged.
        return d / std::max(s, 1);
    case ieboMultiply:
        // The shift divides by 256 rather than 255, so 255 with 255 gives 254.
        return (s * d) >> 8;
    case ieboOr:
        return d | s;
    case ieboAnd:
        return d & s;
    case ieboXor:
        return d ^ s;
    case ieboLighten:
        return std::max(d, s);
    case ieboDarken:
        return std::min(d, s);
    case ieboAverage:
        return (d + s) >> 1;
    case ieboScreen:
        return Clamp255(Trunc(255.0 - double(255 - d) * double(255 - s) / 255.0));
    case ieboNegation:
        return 255 - std::abs(255 - s - d);
    case ieboExclusion:
        // Two values of 255 give 510 - 508 = 2.
        return (d + s - (s * d) / 128) & 0xFF;
    case ieboOverlay:
        // The shift by 7 doubles the product, and d picks the dark or the light half. For d = 200
        // and s = 100, 55 x 155 >> 7 is 66 and the result 189. Hard light is the same with s
        // picking the half.
        return d >= 128 ? 255 - (((255 - d) * (255 - s)) >> 7) : (s * d) >> 7;
    case ieboHardLight:
        return s >= 128 ? 255 - (((255 - d) * (255 - s)) >> 7) : (s * d) >> 7;
    case ieboSoftLight: {
        const double c = s / 255.0;
        const double e = d / 255.0;
        // No byte is exactly half of 255, so s = 128 is the first value to take this branch.
        if (c >= 0.5)
            return Clamp255(Trunc(255.0 * (std::sqrt(e) * (2 * c - 1) + 2 * e * (1 - c))));
        return Clamp255(Trunc(255.0 * (e * e * (1 - 2 * c) + 2 * c * e)));
    }
    case ieboSoftLightMix: {
        const int32_t m = (s * d) >> 8;
        const int32_t r = 255 - (((255 - d) * (255 - s)) >> 8);
        // Moves from the multiply result m towards the screen result r by d / 256. With d = s =
        // 128, m is 64, r is 192 and the result is 128.
        return Clamp255(m + ((d * (r - m)) >> 8));
    }
    case ieboColorDodge:
        // The test for 255 keeps the divisor above 0. For d = 100 and s = 55 the result is 25600 /
        // 200 = 128. The reverse form below swaps d and s.
        return s == 255 ? 255 : std::min(d * 256 / (255 - s), 255);
    case ieboColorBurn:
        return s == 0 ? 0 : std::max(255 - ((255 - d) << 8) / s, 0);
    case ieboReverseDodge:
        return d == 255 ? 255 : std::min(s * 256 / (255 - d), 255);
    case ieboReverseBurn:
        return d == 0 ? 0 : std::max(255 - ((255 - s) << 8) / d, 0);
    case ieboSoftDodge:
        if (s + d < 256)
            return s == 255 ? 255 : std::min(d * 128 / (255 - s), 255);
        // d cannot be 0 here: s is at most 255 and the sum is at least 256. The same reasoning
        // protects the division by s in ieboSoftBurn.
        return std::max(255 - ((255 - s) << 7) / d, 0);
    case ieboSoftBurn:
        if (s + d < 256)
            return d == 255 ? 255 : std::min(s * 128 / (255 - d), 255);
        return std::max(255 - ((255 - d) << 7) / s, 0);
    case ieboReflect:
        return s == 255 ? 255 : std::min(d * d / (255 - s), 255);
    case ieboGlow:
        return d == 255 ? 255 : std::min(s * s / (255 - d), 255);
    case ieboFreeze:
        return s == 0 ? 0 : std::max(255 - (255 - d) * (255 - d) / s, 0);
    case ieboHeat:
        return d == 0 ? 0 : std::max(255 - (255 - s) * (255 - s) / d, 0);
    case ieboSubtractive:
        return Clamp255(d + s - 256);
    case ieboInterpolation:
        return std::min(CosineRampTable[s] + CosineRampTable[d], 255);
    case ieboLinearLight:
        return Clamp255(d + 2 * s - 256);
    // A source of 128 leaves d unchanged.
    default:
        return s;
    }
}

uint32_t Packed(TRGB C)
{
    return TRGBToPacked(C);
}

}  // namespace

// Operations that need the whole pixel or the row finish inside the switch; the others fall
// through to BlendChannel, once per channel.
void BlendPixel(TRGB Src, TRGB& Dst, TIEBlendOperation Op, int32_t Row)
{
    switch (Op) {
    case ieboCopy:
        Dst = Src;
        return;
    case ieboRedOnly:
        Dst.r = Src.r;
        return;
    case ieboGreenOnly:
        Dst.g = Src.g;
        return;
    case ieboBlueOnly:
        Dst.b = Src.b;
        return;
    case ieboHue:
    case ieboSaturation:
    case ieboColor:
    case ieboHueLightness: {
        // Both pixels are converted before Dst is overwritten. Op then decides which components
        // come from the source: ieboHue takes only sh, while ieboHueLightness takes sh and sl.
        double sh, ss, sl, dh, ds, dl;
        RGBToHSL(sh, ss, sl, Packed(Src));
        RGBToHSL(dh, ds, dl, Packed(Dst));
        if (Op == ieboHue)
            HSLToRGB(Dst, sh, ds, dl);
        else if (Op == ieboSaturation)
            HSLToRGB(Dst, dh, ss, dl);
        else if (Op == ieboColor)
            HSLToRGB(Dst, sh, ss, dl);
        else
            HSLToRGB(Dst, sh, ds, sl);
        return;
    }
    case ieboAnaglyphGray: {
        // Both greys are taken before the first write, because a changed red would alter the grey
        // of Dst.
        const uint8_t Left = Grey8(Dst);
        const uint8_t Right = Grey8(Src);
        Dst.r = Left;
        Dst.g = Right;
        Dst.b = Right;
        return;
    }
    case ieboAnaglyphColor:
        Dst.g = Src.g;
        Dst.b = Src.b;
        return;
    case ieboAnaglyphDubois: {
        // Copies are needed because all three sums read the old destination channels.
        const double dR = Dst.r, dG = Dst.g, dB = Dst.b;
        const double sR = Src.r, sG = Src.g, sB = Src.b;
        const double R = 0.4561 * dR + 0.500484 * dG + 0.176381 * dB - 0.0434706 * sR - 0.0879388 * sG -
                         0.00155529 * sB;
        const double G = -0.0400822 * dR - 0.0378246 * dG - 0.0157589 * dB + 0.378476 * sR + 0.73364 * sG -
                         0.0184503 * sB;
        const double B = -0.0152161 * dR - 0.0205971 * dG - 0.00546856 * dB - 0.0721527 * sR - 0.112961 * sG +
                         1.2264 * sB;
        // The negative weights can leave the byte range: a black Dst with a pure red Src gives R
        // of about -11, held to 0.
        Dst.r = uint8_t(Clamp255(Round(R)));
        Dst.g = uint8_t(Clamp255(Round(G)));
        Dst.b = uint8_t(Clamp255(Round(B)));
        return;
    }
    case ieboEvenRows:
        if ((Row & 1) == 0)
            Dst = Src;
        return;
    case ieboOddRows:
        if ((Row & 1) != 0)
            Dst = Src;
        return;
    default:
        break;
    }
    // Values after ieboOddRows leave Dst untouched; without this test BlendChannel's default would
    // copy the source.
    if (Op > ieboOddRows)
        return;
    Dst.r = uint8_t(BlendChannel(Dst.r, Src.r, Op));
    Dst.g = uint8_t(BlendChannel(Dst.g, Src.g, Op));
    Dst.b = uint8_t(BlendChannel(Dst.b, Src.b, Op));
}

int32_t ContrastFactor(int32_t Contrast)
{
    // -25 gives 1 - 5 / 10, so 32768, half the contrast. -100 gives 0, which makes AdjustChannel8
    // return 128 for every input.
    if (Contrast < 0)
        return Trunc((1.0 - std::sqrt(-double(Contrast)) / 10.0) * 65536.0);
    // 10 gives 131072, doubling a channel's distance from 128.
    return Trunc((double(Contrast) / 10.0 + 1.0) * 65536.0);
}

// Equal bounds mean no range. Span then stays 0, and since Map and MapFloat divide by it, they
// need Active to be true.
TDisplayRange::TDisplayRange(double RangeMin, double RangeMax)
    : Active(RangeMin != RangeMax), Min(RangeMin), Max(RangeMax)
{
    if (!Active)
        return;
    Lo = Trunc(RangeMin);
    Hi = Trunc(RangeMax);
    Span = RangeMax - RangeMin;
}

uint8_t TDisplayRange::Map(int64_t V) const
{
    if (V < Lo)
        V = Lo;
    if (V > Hi)
        V = Hi;
    // For a range of 100 to 300, 150 gives 50 / 200 x 255, cut to 63. The clamp matters with
    // fractional bounds: for 0.9 to 2.1, a sample of 2 gives 2 / 1.2 x 255 = 425.
    return uint8_t(Clamp255(Trunc(double(V - Lo) / Span * 255.0)));
}

uint8_t TDisplayRange::MapFloat(float F) const
{
    // Uses the untruncated bounds, since a range such as 0.25 to 0.75 would have Lo and Hi both 0.
    // There 0.5 maps to 127.
    double V = F;
    if (V < Min)
        V = Min;
    if (V > Max)
        V = Max;
    return uint8_t(Clamp255(Trunc((V - Min) / Span * 255.0)));
}
