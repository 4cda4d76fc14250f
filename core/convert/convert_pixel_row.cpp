// The codecs' row conversion between colour spaces, and the library-wide
// switches that steer it.

#include <algorithm>
#include <cstring>

#include "core/convert/convert_rows.h"
#include "core/convert/icc_rows.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/ycbcr_pixel.h"
#include "core/metadata/ieicc.h"
#include "core/util/bit_helpers.h"
#include "core/params/ioparams.h"

bool ColorManagement = false;
bool UseCmykProfile = true;
TConvertPixelRowProc DefConvertPixelRow = ConvertPixelRow;

namespace {

// Ink CMYK rows (255 = full ink) are turned into the ieCMYK convention a
// slice at a time, so that the caller's buffer stays as it was.
constexpr int32_t InkSlice = 1024;

void InkToCmyk(const uint8_t* Ink, uint8_t* Cmyk, int32_t Count)
{
    for (int32_t k = 0; k < Count * 4; ++k)
        Cmyk[k] = uint8_t(255 - Ink[k]);
}

// Converts through the image's ICC profile towards the output profile when
// colour management asks for it; false when the plain conversions must
// serve (no usable profile, a profile already applied to the pixels, or a
// pair of layouts the profiles cannot take).
bool ConvertThroughProfiles(const void* Src, uint8_t SrcType, void* Dest, uint8_t DestType, int32_t Count,
                            TIOParamsVals* Params)
{
    if (!ColorManagement || !Params)
        return false;
    TIEICC* Input = Params->InputIccProfile.get();
    TIEICC* Default = Params->DefaultIccProfile.get();
    TIEICC* Profile = (!Default || (Input && Input->IsValid())) ? Input : Default;
    if (!Profile || !Profile->IsValid() || Profile->Applied)
        return false;
    TIEICC* Output = Params->GetOutputIccProfile();
    if (!Output || !Output->IsValid())
        return false;
    // The profiles' layout 3 is six bytes a pixel, while a row of ink CMYK
    // holds four: such rows are handed over in the ieCMYK convention (layout
    // 2), a slice at a time, and no profile writes ink CMYK rows.
    if (DestType == iecsCMYKInk)
        return false;
    if (SrcType != iecsCMYKInk)
        return Profile->TransformRow(Output, SrcType, DestType, 0, 0, Src, Dest, Count);
    const auto* Ink = static_cast<const uint8_t*>(Src);
    auto* Out = static_cast<uint8_t*>(Dest);
    if (!IccLayoutKnown(DestType))
        return false;
    const int64_t OutStep = IccBytesPerPixel(DestType);
    for (int32_t i = 0; i < Count; i += InkSlice) {
        const int32_t N = std::min(InkSlice, Count - i);
        uint8_t Cmyk[InkSlice * 4];
        InkToCmyk(Ink + int64_t(i) * 4, Cmyk, N);
        if (!Profile->TransformRow(Output, iecsCMYK, DestType, 0, 0, Cmyk, Out + int64_t(i) * OutStep, N))
            return false;
    }
    return true;
}

void PlainConversion(const uint8_t* S, uint8_t SrcType, uint8_t* D, uint8_t DestType, int32_t Count)
{
    // Rows of the library's own pixel formats go through the row conversions
    // of the bitmap formats (each reads a pixel before writing it, so a row
    // may be converted in place).
    const auto FromFormat = [&](TIEPixelFormat Format) { RowToBgr(TRowSource{.Format = Format}, S, D, Count); };
    switch (SrcType) {
    case iecsRGB:
        if (DestType == iecsBGR)
            CopySwapRB24(D, S, Count);
        break;
    case iecsBGR:
        switch (DestType) {
        case iecsBGR:
            std::memmove(D, S, size_t(Count) * 3);
            break;
        case iecsCMYK:
            BgrRowToCmyk(S, D, Count);
            break;
        case iecsCIELab:
            BgrToRow(S, ieCIELab, D, Count);
            break;
        case iecsGray:
            BgrToRow(S, ie8g, D, Count);
            break;
        default:
            break;
        }
        break;
    case iecsCMYK:
        if (DestType == iecsBGR)
            CmykRowToBgr(S, D, Count);
        break;
    case iecsCMYKInk:
        if (DestType == iecsBGR) {
            uint8_t Cmyk[InkSlice * 4];
            for (int32_t i = 0; i < Count; i += InkSlice) {
                const int32_t N = std::min(InkSlice, Count - i);
                InkToCmyk(S + int64_t(i) * 4, Cmyk, N);
                CmykRowToBgr(Cmyk, D + int64_t(i) * 3, N);
            }
        }
        break;
    case iecsCIELab:
        if (DestType == iecsBGR)
            FromFormat(ieCIELab);
        break;
    case iecsRGB48:
        if (DestType == iecsBGR)
            FromFormat(ieRGB48);
        break;
    case iecsRGB48Swap:
        if (DestType == iecsBGR)  // big-endian words: the first byte is high
            for (int32_t i = 0; i < Count; ++i, S += 6, D += 3) {
                D[2] = S[0];
                D[1] = S[2];
                D[0] = S[4];
            }
        break;
    case iecsYCbCr:
        if (DestType == iecsBGR)
            for (int32_t i = 0; i < Count; ++i, S += 3, D += 3)
                YCbCrToRGB(D, S[0], S[1], S[2]);
        break;
    default:
        break;
    }
}

}  // namespace

void ConvertPixelRow(const void* Src, uint8_t SrcType, void* Dest, uint8_t DestType, int32_t Count,
                     TIOParamsVals* Params)
{
    if (!Src || !Dest || Count <= 0)
        return;
    if (ConvertThroughProfiles(Src, SrcType, Dest, DestType, Count, Params))
        return;
    PlainConversion(static_cast<const uint8_t*>(Src), SrcType, static_cast<uint8_t*>(Dest), DestType, Count);
}
