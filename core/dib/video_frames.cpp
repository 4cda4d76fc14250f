// The YUV frame layouts of video capture and decoding, into ie24RGB rows.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/dib/dib_conversion.h"
#include "core/dib/dib_layout.h"
#include "platform/system/rounding.h"

namespace {

// Saturates rather than narrowing directly, since a bare cast to uint8_t would wrap: 278 would
// come out as 22 instead of 255.
uint8_t Clamp(int32_t V)
{
    return uint8_t(std::clamp(V, 0, 255));
}

// The packed layouts: pixels per group, bytes per group.
struct TPackedLayout {
    uint32_t Code;
    int32_t Pixels;
    int32_t Bytes;
};

// YuvFrameBytes and ConvertYuvFrame both take row lengths from this table. A code added here also
// needs its byte order in PackedPixel, whose last branch reads anything it doesn't recognise in
// YUY2 order.
const TPackedLayout PackedLayouts[] = {
    {IEFourCC("YUY2"), 2, 4}, {IEFourCC("YUNV"), 2, 4}, {IEFourCC("YVYU"), 2, 4}, {IEFourCC("UYVY"), 2, 4},
    {IEFourCC("UYNV"), 2, 4}, {IEFourCC("cyuv"), 2, 4}, {IEFourCC("Y211"), 4, 4}, {IEFourCC("IYU1"), 4, 6},
    {IEFourCC("IYU2"), 1, 3}, {IEFourCC("Y41P"), 8, 12}, {IEFourCC("CLJR"), 4, 4},
};

// Gives nullptr for the planar codes too, so callers test PlanarStep first.
const TPackedLayout* FindPacked(uint32_t Code)
{
    for (const TPackedLayout& L : PackedLayouts)
        if (L.Code == Code)
            return &L;
    return nullptr;
}

// Chroma subsampling of the planar layouts (1 when not planar).
int32_t PlanarStep(uint32_t Code)
{
    if (Code == IEFourCC("I420") || Code == IEFourCC("IYUV") || Code == IEFourCC("YV12"))
        return 2;
    if (Code == IEFourCC("YVU9"))
        return 4;
    return 1;
}

// Luma, U and V of pixel X of one packed row.
void PackedPixel(uint32_t Code, const uint8_t* Row, int32_t X, int32_t& Y, int32_t& U, int32_t& V)
{
    // Two luma samples serve four pixels, and one U, V pair serves the whole group. Pixel 6 lies
    // in the group at byte 4 and takes its G[2], byte 6 of the row.
    if (Code == IEFourCC("Y211")) {
        const uint8_t* G = Row + (X / 4) * 4;
        Y = (X % 4) < 2 ? G[0] : G[2];
        U = G[1], V = G[3];
    } else if (Code == IEFourCC("IYU1")) {
        // The luma bytes sit around the chroma at 0 and 3. Pixel 5 is the second of the group at
        // byte 6, so its luma is byte 8 of the row.
        static const int YAt[4] = {1, 2, 4, 5};
        const uint8_t* G = Row + (X / 4) * 6;
        Y = G[YAt[X % 4]], U = G[0], V = G[3];
    } else if (Code == IEFourCC("IYU2")) {
        const uint8_t* G = Row + X * 3;
        U = G[0], Y = G[1], V = G[2];
    } else if (Code == IEFourCC("Y41P")) {
        // The first four lumas alternate with chroma and the last four follow in a run. Each half
        // of the group has its own U, V pair.
        static const int YAt[8] = {1, 3, 5, 7, 8, 9, 10, 11};
        const uint8_t* G = Row + (X / 8) * 12;
        Y = G[YAt[X % 8]];
        U = (X % 8) < 4 ? G[0] : G[4];
        V = (X % 8) < 4 ? G[2] : G[6];
    } else if (Code == IEFourCC("CLJR")) {
        const uint8_t* G = Row + (X / 4) * 4;
        // Built byte by byte, so the host's byte order doesn't matter. V fills bits 0 to 5, U bits
        // 6 to 11, and the four lumas 5 bits each from bit 12, pixel 3 ending at bit 31.
        const uint32_t Word = uint32_t(G[0]) | uint32_t(G[1]) << 8 | uint32_t(G[2]) << 16 | uint32_t(G[3]) << 24;
        // 5-bit luminance and 6-bit chrominance, their top bits repeated
        // below so that the full field reaches the full byte.
        const uint32_t Y5 = (Word >> (12 + 5 * (X % 4))) & 31;
        const uint32_t U6 = (Word >> 6) & 63, V6 = Word & 63;
        // A luma of 31 becomes 248 | 7 = 255, and a chroma of 32 becomes 128 | 2 = 130.
        Y = int32_t(Y5 << 3 | Y5 >> 2), U = int32_t(U6 << 2 | U6 >> 4), V = int32_t(V6 << 2 | V6 >> 4);
    } else {
        // Two pixels share four bytes and one chroma pair. With an odd width the last pixel still
        // reads a whole group, which the rounded-up row length provides.
        const uint8_t* G = Row + (X / 2) * 4;
        const bool Second = X & 1;
        if (Code == IEFourCC("YVYU")) {
            Y = G[Second ? 2 : 0], V = G[1], U = G[3];
        } else if (Code == IEFourCC("UYVY") || Code == IEFourCC("UYNV") || Code == IEFourCC("cyuv")) {
            U = G[0], Y = G[Second ? 3 : 1], V = G[2];
        } else {  // YUY2, YUNV
            Y = G[Second ? 2 : 0], U = G[1], V = G[3];
        }
    }
}

}  // namespace

void YUVToBGR(int32_t Y, int32_t U, int32_t V, uint8_t* Out)
{
    // Black is Y = 16 and neutral chroma is 128. Y = 255 gives 239 x 1.164 = 278.2, beyond a byte,
    // hence the clamping of each channel.
    const double D = (Y - 16) * 1.164;
    const int32_t u = U - 128, v = V - 128;
    Out[0] = Clamp(Round(D + 2.018 * u));
    Out[1] = Clamp(Round(D - 0.813 * v - 0.391 * u));
    Out[2] = Clamp(Round(D + 1.596 * v));
}

int64_t YuvFrameBytes(uint32_t FourCC, int64_t Width, int64_t Height)
{
    if (Width <= 0 || Height <= 0)
        return -1;
    if (const int32_t Step = PlanarStep(FourCC); Step > 1) {
        // For I420 at 5 x 3 each chroma plane is 3 x 2 = 6 bytes, so the frame takes 15 + 12 = 27.
        const int64_t Chroma = ((Width + Step - 1) / Step) * ((Height + Step - 1) / Step);
        return Width * Height + 2 * Chroma;
    }
    const TPackedLayout* L = FindPacked(FourCC);
    if (L == nullptr)
        return -1;
    // Rows are whole groups without padding to 32 bits: 5 pixels of YUY2 take 3 groups, 12 bytes,
    // while 5 of IYU2 take 15.
    return (Width + L->Pixels - 1) / L->Pixels * L->Bytes * Height;
}

// Checks neither the data length nor the bitmap, so the sizes must agree with YuvFrameBytes
// beforehand.
void ConvertYuvFrame(uint32_t FourCC, const uint8_t* Data, int32_t Width, int32_t Height, bool TopRowFirst,
                     TIEBitmap* Bitmap)
{
    const int64_t W = Width, H = Height;
    if (const int32_t Step = PlanarStep(FourCC); Step > 1) {
        const int64_t CW = (W + Step - 1) / Step, CH = (H + Step - 1) / Step;
        const uint8_t* YPlane = Data;
        const uint8_t* Second = YPlane + W * H;
        const uint8_t* Third = Second + CW * CH;
        // I420 and IYUV keep U before V; YV12 and YVU9 the other way round.
        const bool UFirst = FourCC == IEFourCC("I420") || FourCC == IEFourCC("IYUV");
        const uint8_t* UPlane = UFirst ? Second : Third;
        const uint8_t* VPlane = UFirst ? Third : Second;
        for (int64_t Y = 0; Y < H; ++Y) {
            uint8_t* Out = Bitmap->GetScanline(int32_t(TopRowFirst ? Y : H - 1 - Y));
            const uint8_t* Luma = YPlane + Y * W;
            // Step luma rows share one chroma row: with a step of 2, rows 4 and 5 both read chroma
            // row 2.
            const int64_t ChromaRow = (Y / Step) * CW;
            for (int64_t X = 0; X < W; ++X)
                YUVToBGR(Luma[X], UPlane[ChromaRow + X / Step], VPlane[ChromaRow + X / Step], Out + 3 * X);
        }
        return;
    }
    const TPackedLayout* L = FindPacked(FourCC);
    if (L == nullptr)
        return;
    // Must stay the same formula as in YuvFrameBytes, or rows would be read past the size checked
    // there.
    const int64_t Stride = (W + L->Pixels - 1) / L->Pixels * L->Bytes;
    for (int64_t Y = 0; Y < H; ++Y) {
        uint8_t* Out = Bitmap->GetScanline(int32_t(TopRowFirst ? Y : H - 1 - Y));
        const uint8_t* Row = Data + Y * Stride;
        for (int32_t X = 0; X < Width; ++X) {
            int32_t Luma = 0, U = 0, V = 0;
            PackedPixel(FourCC, Row, X, Luma, U, V);
            YUVToBGR(Luma, U, V, Out + 3 * X);
        }
    }
}
