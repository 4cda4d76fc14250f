// Copies of one bitmap's pixels into another through the selection mask:
// the way a selection-limited operation puts its result back.

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/hyiedefs.h"
#include "core/mask/iemask.h"
#include "core/util/bit_helpers.h"

namespace {

// The part of the box that the mask and both bitmaps cover, in mask
// coordinates, and where that puts the bitmaps' pixels: Source pixel of mask
// pixel (x, y) is (x - SourceX, y - SourceY), likewise Dest.
struct TMaskedArea {
    int64_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    int64_t SourceX = 0, SourceY = 0, DestX = 0, DestY = 0;
};

bool ClipMaskedArea(const TIEMask& Mask, TIEBitmap* Dest, TIEBitmap* Source, bool SourceIsBox, bool DestIsBox,
                    TMaskedArea& A)
{
    if (!Dest || !Source || Mask.IsEmpty())
        return false;
    A.Left = std::max(Mask.X1, 0);
    A.Top = std::max(Mask.Y1, 0);
    A.Right = std::min(Mask.X2, Mask.GetWidth() - 1);
    A.Bottom = std::min(Mask.Y2, Mask.GetHeight() - 1);
    if (SourceIsBox) {
        A.SourceX = Mask.X1;
        A.SourceY = Mask.Y1;
    }
    if (DestIsBox) {
        A.DestX = Mask.X1;
        A.DestY = Mask.Y1;
    }
    // Both bitmaps are clipped in every case, so a bitmap smaller than the
    // box is never read or written beyond its edges.
    A.Left = std::max({A.Left, A.SourceX, A.DestX});
    A.Top = std::max({A.Top, A.SourceY, A.DestY});
    A.Right = std::min({A.Right, A.SourceX + Source->GetWidth() - 1, A.DestX + Dest->GetWidth() - 1});
    A.Bottom = std::min({A.Bottom, A.SourceY + Source->GetHeight() - 1, A.DestY + Dest->GetHeight() - 1});
    return A.Left <= A.Right && A.Top <= A.Bottom && !Source->IsEmpty() && !Dest->IsEmpty();
}

// Bytes per pixel that a 1-bit mask copies between two bitmaps of Format;
// 0 for ie1g (bits) and for the formats it leaves alone: ie32RGB is one of
// them, although a rectangle copy moves its bytes.
int32_t MaskedCopyBytes(TIEPixelFormat Format)
{
    return Format == ie32RGB ? 0 : BitCountOf(Format) / 8;
}

// dest + (src - dest) x m / 256, rounded toward minus infinity.
uint8_t Blend(uint8_t Dest, uint8_t Source, int32_t M)
{
    return uint8_t(Dest + (((int32_t(Source) - int32_t(Dest)) * M) >> 8));
}

}  // namespace

void TIEMask::CopyMaskedPixels(TIEBitmap* Dest, TIEBitmap* Source, bool CopyAlpha, bool SourceIsBox, bool DestIsBox)
{
    TMaskedArea A;
    if (!ClipMaskedArea(*this, Dest, Source, SourceIsBox, DestIsBox, A))
        return;
    const TIEPixelFormat SF = Source->GetPixelFormat();
    const TIEPixelFormat DF = Dest->GetPixelFormat();
    if (SF == DF && (BitsPerPixel == 1 || BitsPerPixel == 8)) {
        const int32_t PixelBytes = MaskedCopyBytes(SF);
        const bool Blends = BitsPerPixel == 8 && (SF == ie24RGB || SF == ie8g || SF == ie8p);
        const bool Copies = SF == ie1g || (BitsPerPixel == 1 && PixelBytes > 0) || Blends;
        if (Copies) {
            TAccessModeScope ReadOnly(Source, ieaRead);
            for (int64_t Y = A.Top; Y <= A.Bottom; ++Y) {
                const uint8_t* M = GetScanline(int32_t(Y));
                const uint8_t* S = Source->GetScanline(int32_t(Y - A.SourceY));
                uint8_t* D = Dest->GetScanline(int32_t(Y - A.DestY));
                for (int64_t X = A.Left; X <= A.Right; ++X) {
                    const int32_t V = BitsPerPixel == 1 ? (GetBitAt(M, int32_t(X)) ? 255 : 0) : M[X];
                    if (V == 0)
                        continue;
                    const int64_t SX = X - A.SourceX, DX = X - A.DestX;
                    if (SF == ie1g) {
                        PutBitAt(D, int32_t(DX), GetBitAt(S, int32_t(SX)));
                    } else if (BitsPerPixel == 1) {
                        std::memcpy(D + DX * PixelBytes, S + SX * PixelBytes, size_t(PixelBytes));
                    } else {
                        for (int32_t C = 0; C < PixelBytes; ++C)
                            D[DX * PixelBytes + C] = Blend(D[DX * PixelBytes + C], S[SX * PixelBytes + C], V);
                    }
                }
            }
        }
    }
    if (CopyAlpha)
        CopyMaskedAlpha(Dest, Source, SourceIsBox, DestIsBox);
}

void TIEMask::CopyMaskedAlpha(TIEBitmap* Dest, TIEBitmap* Source, bool SourceIsBox, bool DestIsBox)
{
    TMaskedArea A;
    if ((BitsPerPixel != 1 && BitsPerPixel != 8) || !ClipMaskedArea(*this, Dest, Source, SourceIsBox, DestIsBox, A))
        return;
    TIEBitmap* DestAlpha = Dest->GetAlphaChannel();
    if (!DestAlpha || DestAlpha->IsEmpty())
        return;
    TIEBitmap* SourceAlpha = Source->HasAlphaChannel() ? Source->GetAlphaChannel() : nullptr;
    if (SourceAlpha && SourceAlpha->IsEmpty())
        SourceAlpha = nullptr;
    TAccessModeScope ReadOnly(SourceAlpha ? SourceAlpha : Source, ieaRead);
    for (int64_t Y = A.Top; Y <= A.Bottom; ++Y) {
        const uint8_t* M = GetScanline(int32_t(Y));
        const uint8_t* S = SourceAlpha ? SourceAlpha->GetScanline(int32_t(Y - A.SourceY)) : nullptr;
        uint8_t* D = DestAlpha->GetScanline(int32_t(Y - A.DestY));
        for (int64_t X = A.Left; X <= A.Right; ++X) {
            const int32_t Limit = BitsPerPixel == 1 ? (GetBitAt(M, int32_t(X)) ? 255 : 0) : M[X];
            const int32_t Alpha = S ? S[X - A.SourceX] : 255;
            D[X - A.DestX] = uint8_t(std::min(Alpha, Limit));
        }
    }
    DestAlpha->Full = false;
}
