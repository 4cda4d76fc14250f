// StretchRectTo: a stretched copy of a rectangle into a 24-bit bitmap
// together with the alpha channel, by nearest neighbour in 14-bit fixed
// point, or resampled first when a filter is asked for.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/render/render_internal.h"
#include "platform/system/rounding.h"

namespace {

constexpr int32_t OneToOne = 16384;

// Table of Count entries: entry i is Origin + (i + Skip) x Step shr 14,
// held inside 0..Limit-1 (products in 64 bits).
std::vector<int32_t> FixedTable(int64_t Count, int64_t Skip, int64_t Step, int64_t Origin, int32_t Limit)
{
    std::vector<int32_t> Table(static_cast<size_t>(Count));
    for (int64_t I = 0; I < Count; ++I) {
        const int64_t V = Origin + (((I + Skip) * Step) >> 14);
        Table[size_t(I)] = int32_t(std::clamp<int64_t>(V, 0, int64_t(Limit) - 1));
    }
    return Table;
}

}  // namespace

void TIEBitmap::StretchRectTo(TIEBitmap* Dest, int32_t DestX, int32_t DestY, int32_t DestWidth, int32_t DestHeight,
                              int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                              TResampleFilter Filter, int32_t MaxAlpha)
{
    // A platform bitmap may have changed under this one since the last look.
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    if (!Dest || Dest == this || IsEmpty() || Dest->GetPixelFormat() != ie24RGB || Dest->IsEmpty())
        return;
    if (DestWidth <= 0 || DestHeight <= 0)
        return;
    // The source rectangle is held inside this bitmap: its origin on a
    // pixel, its size to what lies from there on.
    const int64_t SX = std::clamp<int64_t>(SrcX, 0, Width - 1);
    const int64_t SY = std::clamp<int64_t>(SrcY, 0, Height - 1);
    const int64_t SW = std::min<int64_t>(SrcWidth, Width - SX);
    const int64_t SH = std::min<int64_t>(SrcHeight, Height - SY);
    if (SW <= 0 || SH <= 0)
        return;
    MaxAlpha = std::clamp(MaxAlpha, 0, 255);
    TAccessModeScope ReadOnly(this, ieaRead);

    if (Filter != rfNone && (DestWidth != SW || DestHeight != SH)) {
        // Only the part that lands inside Dest is resampled, so a huge zoom
        // costs no more than Dest itself.
        TRenderGeometry G{DestX, DestY, DestWidth, DestHeight, SX, SY, SW, SH};
        if (!ClipRectangles(G, Dest->GetWidth(), Dest->GetHeight(), Width, Height))
            return;
        const bool Project = PixelFormat == ie1g && G.SW >= G.DW && !AlphaChannel;
        TIEBitmap Resampled;
        if (!ResampleRect(this, int32_t(G.SX), int32_t(G.SY), int32_t(G.SW), int32_t(G.SH), int32_t(G.DW),
                          int32_t(G.DH), Filter, true, Project, Resampled))
            return;
        Resampled.StretchRectTo(Dest, int32_t(G.DX), int32_t(G.DY), int32_t(G.DW), int32_t(G.DH), 0, 0,
                                int32_t(G.DW), int32_t(G.DH), rfNone, MaxAlpha);
        return;
    }

    const int64_t StepY = Trunc(double(SH) / double(DestHeight) * 16384.0);
    const int64_t StepX = Trunc(double(SW) / double(DestWidth) * 16384.0);
    const int64_t X1 = std::max<int64_t>(DestX, 0);
    const int64_t X2 = std::min<int64_t>(int64_t(DestX) + DestWidth - 1, Dest->GetWidth() - 1);
    const int64_t Y1 = std::max<int64_t>(DestY, 0);
    const int64_t Y2 = std::min<int64_t>(int64_t(DestY) + DestHeight - 1, Dest->GetHeight() - 1);
    if (X2 < X1 || Y2 < Y1)
        return;
    const int64_t Count = X2 - X1 + 1;

    const bool UseAlphaNow = AlphaChannel && !AlphaChannel->Full && AlphaChannel->GetWidth() == Width &&
                             AlphaChannel->GetHeight() == Height;
    // Row spans at 1:1 when they lie inside the source; tables otherwise.
    const bool Spans = StepX == OneToOne && StepY == OneToOne && PixelFormat != ie1g && !UseAlphaNow &&
                       SX + (X2 - DestX) < Width && SY + (Y2 - DestY) < Height;
    std::vector<int32_t> Columns, Rows;
    if (!Spans) {
        Columns = FixedTable(Count, X1 - DestX, StepX, SX, Width);
        Rows = FixedTable(Y2 - Y1 + 1, Y1 - DestY, StepY, SY, Height);
    }
    auto SourceRow = [&](int64_t Y) -> int32_t {
        return Spans ? int32_t(SY + (Y - DestY)) : Rows[size_t(Y - Y1)];
    };

    try {
        TIEBitmap* DestAlpha = Dest->GetAlphaChannel();
        if (DestAlpha && UseAlphaNow) {
            TAccessModeScope AlphaReadOnly(AlphaChannel, ieaRead);
            const uint8_t Limit = uint8_t(MaxAlpha);
            for (int64_t Y = Y1; Y <= Y2; ++Y) {
                const uint8_t* S = AlphaChannel->GetScanline(SourceRow(Y));
                uint8_t* D = DestAlpha->GetScanline(int32_t(Y)) + X1;
                for (int64_t I = 0; I < Count; ++I)
                    D[I] = std::min(S[Columns[size_t(I)]], Limit);
            }
            DestAlpha->Full = false;
        } else if (DestAlpha) {
            DestAlpha->FillRect(int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2), MaxAlpha);
        }

        if (PixelFormat != ie1g && PixelFormat != ie24RGB)
            return;
        for (int64_t Y = Y1; Y <= Y2; ++Y) {
            const uint8_t* S = GetScanline(SourceRow(Y));
            uint8_t* D = Dest->GetScanline(int32_t(Y)) + X1 * 3;
            if (Spans) {
                std::memmove(D, S + (SX + (X1 - DestX)) * 3, size_t(Count) * 3);
            } else if (PixelFormat == ie24RGB) {
                for (int64_t I = 0; I < Count; ++I, D += 3)
                    std::memcpy(D, S + int64_t(Columns[size_t(I)]) * 3, 3);
            } else {
                for (int64_t I = 0; I < Count; ++I, D += 3) {
                    const int32_t X = Columns[size_t(I)];
                    const uint8_t V = (S[X >> 3] & (0x80 >> (X & 7))) ? 255 : 0;
                    D[0] = D[1] = D[2] = V;
                }
            }
        }
    } catch (...) {
        // The copy ends early; nothing is reported.
    }
}
