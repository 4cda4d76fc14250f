// RenderBitmap: clips the two rectangles against each other and against the
// destination, maps destination pixels to source pixels through coordinate
// tables and hands the painted area to the row painter of the source's
// pixel format. Every size from the caller is held inside both bitmaps
// before a row is touched, so no zoom, offset or clip reaches outside them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/render/render_internal.h"
#include "platform/system/rounding.h"

namespace {

constexpr int32_t OneToOne = 16384;  // a step of exactly one source pixel

int64_t Clamp64(int64_t V, int64_t Lo, int64_t Hi)
{
    return V < Lo ? Lo : V > Hi ? Hi : V;
}

// N / D (N >= 0, D > 0) to the nearest integer, halves to even.
int64_t RoundDiv(int64_t N, int64_t D)
{
    const int64_t Q = N / D, R = N % D;
    if (2 * R > D || (2 * R == D && (Q & 1)))
        return Q + 1;
    return Q;
}

// Steps in 1/16384 of a source pixel per destination pixel.
int32_t StepOf(int64_t Src, int64_t Dst)
{
    return Trunc(double(Src) / double(Dst) * 16384.0);
}

// Whether a cached table maps destination indices First..Last (counted from
// the table's start) into 0..Limit-1.
bool TableUsable(const std::vector<int32_t>& Table, int64_t First, int64_t Last, int32_t Limit)
{
    if (Table.empty() || int64_t(Table.size()) <= Last)
        return false;
    for (int64_t I = First; I <= Last; ++I)
        if (Table[size_t(I)] < 0 || Table[size_t(I)] >= Limit)
            return false;
    return true;
}

// Table of Count entries: entry i is Trunc(i x Src / Dst + Origin) held
// inside 0..Limit-1. The ratio is kept as the two integers, so that a zoom
// of 3 maps destination pixel 15 to source pixel 5 and not, through a
// rounded 1/3, to 4.
void BuildTable(std::vector<int32_t>& Table, int64_t Count, int64_t Src, int64_t Dst, int64_t Origin, int32_t Limit)
{
    Table.resize(size_t(Count));
    for (int64_t I = 0; I < Count; ++I)
        Table[size_t(I)] = int32_t(Clamp64(I * Src / Dst + Origin, 0, int64_t(Limit) - 1));
}

// Whether cached row addresses are still those of Dest.
bool RowsUsable(const std::vector<uint8_t*>& Rows, TIEBitmap* Dest, int32_t Height)
{
    return int64_t(Rows.size()) == Height && Height > 0 && Rows.front() == Dest->GetScanline(0) &&
           Rows.back() == Dest->GetScanline(Height - 1);
}

void Release(std::vector<int32_t>& Table)
{
    std::vector<int32_t>().swap(Table);
}

}  // namespace

bool ClipRectangles(TRenderGeometry& G, int32_t DestWidth, int32_t DestHeight, int32_t SourceWidth,
                    int32_t SourceHeight)
{
    if (G.DW <= 0 || G.DH <= 0 || G.SW <= 0 || G.SH <= 0 || DestWidth < 1 || DestHeight < 1 ||
        SourceWidth < 1 || SourceHeight < 1)
        return false;
    if (G.DY > DestHeight - 1 || G.DX > DestWidth - 1)
        return false;
    // The cut-off parts move the source rectangle by the same share of the
    // rectangles' ratio as the caller gave it, worked out in integers.
    const int64_t SH = G.SH, DH = G.DH, SW = G.SW, DW = G.DW;
    if (G.DY < 0) {
        const int64_t V = RoundDiv(-G.DY * SH, DH);
        G.DH += G.DY;
        G.SH -= V;
        G.SY += V;
        G.DY = 0;
    }
    if (G.DX < 0) {
        const int64_t V = RoundDiv(-G.DX * SW, DW);
        G.DW += G.DX;
        G.SW -= V;
        G.SX += V;
        G.DX = 0;
    }
    if (G.DY + G.DH > DestHeight) {
        G.SH -= (G.DH + G.DY - DestHeight) * SH / DH;
        G.DH = DestHeight - G.DY;
    }
    if (G.DX + G.DW > DestWidth) {
        G.SW -= (G.DW + G.DX - DestWidth) * SW / DW;
        G.DW = DestWidth - G.DX;
    }
    G.DX = Clamp64(G.DX, 0, DestWidth - 1);
    G.DY = Clamp64(G.DY, 0, DestHeight - 1);
    G.DW = Clamp64(G.DW, 0, DestWidth);
    G.DH = Clamp64(G.DH, 0, DestHeight);
    G.SX = Clamp64(G.SX, 0, SourceWidth - 1);
    G.SY = Clamp64(G.SY, 0, SourceHeight - 1);
    G.SW = Clamp64(G.SW, 0, SourceWidth);
    G.SH = Clamp64(G.SH, 0, SourceHeight);
    return G.DW > 0 && G.DH > 0 && G.SW > 0 && G.SH > 0;
}

void TIEBitmap::RenderBitmap(TIEBitmap* Dest, std::vector<uint8_t*>& DestRows, std::vector<int32_t>& ColumnTable,
                             std::vector<int32_t>& RowTable, const TIERectangle* Clip, int32_t DestX, int32_t DestY,
                             int32_t DestWidth, int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                             int32_t SrcHeight, bool UseAlpha, bool ReuseRows, int32_t Transparency,
                             TResampleFilter Filter, bool FreeTables, TIEBlendOperation BlendOp)
{
    // A platform bitmap may have changed under this one since the last look.
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    // The painters write three bytes per pixel into rows that must all be
    // there at once: anything else is refused rather than overrun.
    if (!Dest || Dest == this || IsEmpty() || Dest->GetPixelFormat() != ie24RGB || Dest->IsEmpty() ||
        Dest->GetLocation() == ieFile)
        return;
    TAccessModeScope ReadOnly(this, ieaRead);

    if (DestWidth <= 0 || DestHeight <= 0 || SrcWidth <= 0 || SrcHeight <= 0)
        return;
    const int32_t DW = Dest->GetWidth();
    const int32_t DH = Dest->GetHeight();

    TRenderGeometry G{DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight};
    if (!ClipRectangles(G, DW, DH, Width, Height))
        return;
    const int64_t DX = G.DX, DY = G.DY, DWid = G.DW, DHei = G.DH;
    const int64_t SX = G.SX, SY = G.SY, SWid = G.SW, SHei = G.SH;
    Transparency = std::clamp(Transparency, 0, 255);

    if (Filter != rfNone && (DWid != SWid || DHei != SHei) && (PixelFormat == ie1g || PixelFormat == ie24RGB)) {
        RenderResampled(this, Dest, Clip, int32_t(DX), int32_t(DY), int32_t(DWid), int32_t(DHei), int32_t(SX),
                        int32_t(SY), int32_t(SWid), int32_t(SHei), UseAlpha, ReuseRows, Transparency, Filter,
                        BlendOp);
        return;
    }

    // The painted area: the destination rectangle inside the clip and Dest.
    int64_t X1 = DX, Y1 = DY;
    int64_t X2 = std::min<int64_t>(DX + DWid - 1, DW - 1);
    int64_t Y2 = std::min<int64_t>(DY + DHei - 1, DH - 1);
    if (Clip) {
        X1 = std::max<int64_t>(X1, Clip->x1);
        Y1 = std::max<int64_t>(Y1, Clip->y1);
        X2 = std::min<int64_t>(X2, Clip->x2);
        Y2 = std::min<int64_t>(Y2, Clip->y2);
    }
    if (X2 < X1 || Y2 < Y1)
        return;

    const bool BuiltRows = !RowsUsable(DestRows, Dest, DH);
    if (BuiltRows) {
        DestRows.resize(size_t(DH));
        for (int32_t Y = 0; Y < DH; ++Y)
            DestRows[size_t(Y)] = Dest->GetScanline(Y);
    }

    TIERenderRun Run;
    Run.DestRows = DestRows.data();
    Run.Dest = Dest;
    Run.BlendOp = BlendOp;
    Run.ReuseRows = ReuseRows;
    Run.StepX = StepOf(SWid, DWid);
    Run.StepY = StepOf(SHei, DHei);
    Run.X1 = int32_t(X1);
    Run.Y1 = int32_t(Y1);
    Run.X2 = int32_t(X2);
    Run.Y2 = int32_t(Y2);
    Run.DestX = int32_t(DX);
    Run.DestY = int32_t(DY);
    Run.SrcX = int32_t(SX);
    Run.SrcY = int32_t(SY);
    Run.Transparency = Transparency;
    Run.UseAlpha = UseAlpha && AlphaChannel && !AlphaChannel->Full && AlphaChannel->GetWidth() == Width &&
                   AlphaChannel->GetHeight() == Height;

    // The plain 24-bit copy needs no tables, as long as the span it copies
    // lies inside the source (a source rectangle reaching past the source's
    // edge goes through the tables, which repeat the edge pixel).
    Run.SpanCopy = Run.StepX == OneToOne && Run.StepY == OneToOne && PixelFormat == ie24RGB && Transparency >= 255 &&
                   !Run.UseAlpha && !AdjustFlag && Contrast == 0 && BlendOp == ieboCopy && DisplayRangeMin == 0 &&
                   DisplayRangeMax == 0 && X2 + SX - DX < Width && Y2 + SY - DY < Height;

    bool BuiltColumns = false, BuiltRowTable = false;
    if (!Run.SpanCopy) {
        // Tables start at the destination rectangle's corner, so a cached
        // table serves any clip inside it.
        if (!TableUsable(ColumnTable, X1 - DX, X2 - DX, Width)) {
            BuildTable(ColumnTable, X2 - DX + 1, SrcWidth, DestWidth, SX, Width);
            BuiltColumns = true;
        }
        if (!TableUsable(RowTable, Y1 - DY, Y2 - DY, Height)) {
            BuildTable(RowTable, Y2 - DY + 1, SrcHeight, DestHeight, SY, Height);
            BuiltRowTable = true;
        }
        Run.ColumnTable = ColumnTable.data() + (X1 - DX);
        Run.RowTable = RowTable.data() + (Y1 - DY);
    }

    uint8_t SavedAlphaMode = 0;
    if (Run.UseAlpha) {
        SavedAlphaMode = AlphaChannel->AccessMode;
        AlphaChannel->AccessMode = ieaRead;
    }
    const bool WithAlpha = Transparency < 255 || Run.UseAlpha;
    try {
        switch (PixelFormat) {
        case ie24RGB:
            WithAlpha ? Render_ie24RGB_alpha(Run) : Render_ie24RGB(Run);
            break;
        case ie32RGB:
            WithAlpha ? Render_ie32RGB_alpha(Run) : Render_ie32RGB(Run);
            break;
        case ie1g:
            WithAlpha ? Render_ie1g_alpha(Run) : Render_ie1g(Run);
            break;
        case ie8g:
            WithAlpha ? Render_ie8g_alpha(Run) : Render_ie8g(Run);
            break;
        case ie8p:
            WithAlpha ? Render_ie8p_alpha(Run) : Render_ie8p(Run);
            break;
        case ie16g:
            WithAlpha ? Render_ie16g_alpha(Run) : Render_ie16g(Run);
            break;
        case ie32f:
            WithAlpha ? Render_ie32f_alpha(Run) : Render_ie32f(Run);
            break;
        case ieCMYK:
            WithAlpha ? Render_ieCMYK_alpha(Run) : Render_ieCMYK(Run);
            break;
        case ieCIELab:
            WithAlpha ? Render_ieCIELab_alpha(Run) : Render_ieCIELab(Run);
            break;
        case ieRGB48:
            WithAlpha ? Render_ieRGB48_alpha(Run) : Render_ieRGB48(Run);
            break;
        default:
            break;
        }
    } catch (...) {
        // A failing conversion ends the drawing early; the caller only sees
        // a partly drawn picture.
    }
    if (Run.UseAlpha)
        AlphaChannel->AccessMode = SavedAlphaMode;

    if (FreeTables) {
        if (BuiltRows)
            std::vector<uint8_t*>().swap(DestRows);
        if (BuiltColumns)
            Release(ColumnTable);
        if (BuiltRowTable)
            Release(RowTable);
    }
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap* Dest, int32_t DestX, int32_t DestY, int32_t DestWidth,
                                int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                int32_t Transparency, TResampleFilter Filter, TIEBlendOperation BlendOp)
{
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowMap;
    RenderBitmap(Dest, Rows, Columns, RowMap, nullptr, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth,
                 SrcHeight, true, false, Transparency, Filter, true, BlendOp);
}

void TIEBitmap::RenderToTBitmap(TBitmap* Bitmap, std::vector<uint8_t*>& DestRows,
                                std::vector<int32_t>& ColumnTable, std::vector<int32_t>& RowTable,
                                const TIERectangle* Clip, int32_t DestX, int32_t DestY, int32_t DestWidth,
                                int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                                bool UseAlpha, bool ReuseRows, int32_t Transparency, TResampleFilter Filter,
                                bool FreeTables, TIEBlendOperation BlendOp)
{
    if (!Bitmap)
        return;
    TIEBitmap Wrapper;
    Wrapper.WrapVclBitmap(Bitmap, false);
    RenderBitmap(&Wrapper, DestRows, ColumnTable, RowTable, Clip, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY,
                 SrcWidth, SrcHeight, UseAlpha, ReuseRows, Transparency, Filter, FreeTables, BlendOp);
}

void TIEBitmap::DrawToTBitmap(TBitmap* Bitmap, int32_t DestX, int32_t DestY, int32_t DestWidth, int32_t DestHeight,
                              int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, int32_t Transparency,
                              TResampleFilter Filter, TIEBlendOperation BlendOp)
{
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowMap;
    RenderToTBitmap(Bitmap, Rows, Columns, RowMap, nullptr, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY,
                    SrcWidth, SrcHeight, true, false, Transparency, Filter, true, BlendOp);
}
