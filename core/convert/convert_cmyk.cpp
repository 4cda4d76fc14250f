// CMYK conversions: through the system CMYK profile when it is switched on
// and installed, else through the plain formulas, which are each other's
// inverse up to integer rounding.

#include <algorithm>

#include "core/convert/convert_rows.h"
#include "core/convert/iecmykprofile.h"
#include "core/convert/pixel_conversion.h"

namespace {

TRGB PlainCmykToRgb(const uint8_t* P)
{
    // Bytes hold 255 minus the ink, so multiplying by the black byte darkens.
    const uint32_t K = P[3];
    return TRGB{uint8_t(P[2] * K / 255), uint8_t(P[1] * K / 255), uint8_t(P[0] * K / 255)};
}

void PlainRgbToCmyk(const TRGB& C, uint8_t* P)
{
    uint32_t K = std::max({C.r, C.g, C.b});
    if (K == 0)
        K = 1;
    P[0] = uint8_t(C.r * 255u / K);
    P[1] = uint8_t(C.g * 255u / K);
    P[2] = uint8_t(C.b * 255u / K);
    P[3] = uint8_t(K);
}

}  // namespace

void CmykRowToBgr(const uint8_t* Cmyk, uint8_t* Bgr, int32_t Count)
{
    if (Count <= 0)
        return;
    if (UseCmykProfile && CmykProfileRowToBgr(Cmyk, Bgr, Count))
        return;
    for (int32_t i = 0; i < Count; ++i, Cmyk += 4, Bgr += 3) {
        const TRGB C = PlainCmykToRgb(Cmyk);
        Bgr[0] = C.b;
        Bgr[1] = C.g;
        Bgr[2] = C.r;
    }
}

void BgrRowToCmyk(const uint8_t* Bgr, uint8_t* Cmyk, int32_t Count)
{
    if (Count <= 0)
        return;
    if (UseCmykProfile && BgrRowToCmykProfile(Bgr, Cmyk, Count))
        return;
    for (int32_t i = 0; i < Count; ++i, Bgr += 3, Cmyk += 4)
        PlainRgbToCmyk(TRGB{Bgr[0], Bgr[1], Bgr[2]}, Cmyk);
}

TRGB CmykToRgb(int32_t Cmyk)
{
    const uint32_t V = uint32_t(Cmyk);
    const uint8_t In[4] = {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
    uint8_t Out[3];
    CmykRowToBgr(In, Out, 1);
    return TRGB{Out[0], Out[1], Out[2]};
}

int32_t RgbToCmyk(uint32_t Color)
{
    const TRGB C = PackedToTRGB(Color);
    const uint8_t In[3] = {C.b, C.g, C.r};
    uint8_t Out[4];
    BgrRowToCmyk(In, Out, 1);
    return int32_t(uint32_t(Out[0]) | (uint32_t(Out[1]) << 8) | (uint32_t(Out[2]) << 16) | (uint32_t(Out[3]) << 24));
}
