// Filtered drawing: the source rectangle is resampled to the destination
// size first and the result drawn 1:1, for the rendering and for the
// stretched copy.

#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/render/render_internal.h"
#include "core/resample/resample_fast.h"
#include "core/resample/resample_filtered.h"

namespace {

bool IsProjection(TResampleFilter Filter)
{
    return Filter == rfProjectBW || Filter == rfProjectWB;
}

}  // namespace

bool ResampleRect(TIEBitmap* Source, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                  int32_t DestWidth, int32_t DestHeight, TResampleFilter Filter, bool WithAlpha, bool Project,
                  TIEBitmap& Result)
{
    if (SrcWidth < 1 || SrcHeight < 1 || DestWidth < 1 || DestHeight < 1)
        return false;
    const TIEPixelFormat Format = Source->GetPixelFormat();
    if (Project) {
        // Thin lines of a shrinking 1-bit picture stay visible as grey.
        if (!Result.Allocate(DestWidth, DestHeight, ie24RGB))
            return false;
        ProjectBilevelRect(Source, SrcX, SrcY, SrcX + SrcWidth - 1, SrcY + SrcHeight - 1, &Result);
        return true;
    }
    const bool HasAlpha = WithAlpha && Source->HasAlphaChannel();
    // The whole of a 1-bit or 24-bit picture is resampled where it lies;
    // anything else is copied out (and converted) first.
    const bool Whole = SrcX == 0 && SrcY == 0 && SrcWidth == Source->GetWidth() &&
                       SrcHeight == Source->GetHeight() && (Format == ie1g || Format == ie24RGB);
    TIEBitmap Copy;
    TIEBitmap* Part = Source;
    if (!Whole) {
        Part = &Copy;
        if (!Copy.Allocate(SrcWidth, SrcHeight, Format))
            return false;
        Source->CopyRectTo(&Copy, SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
        Source->CopyPaletteTo(&Copy);
        if (HasAlpha) {
            TIEBitmap* SourceAlpha = Source->GetAlphaChannel();
            SourceAlpha->CopyRectTo(Copy.GetAlphaChannel(), SrcX, SrcY, 0, 0, SrcWidth, SrcHeight);
            Copy.GetAlphaChannel()->Full = SourceAlpha->Full;
        }
        // The filters work on 24-bit colour (and 1-bit pictures of their
        // own): any other format is converted first, so grey or palette
        // pictures come out in colour instead of going astray in a
        // resampler meant for planes.
        if (Format != ie1g && Format != ie24RGB && !Copy.SetPixelFormat(ie24RGB))
            return false;
    }
    const bool Bilevel = Format == ie1g;
    // A single pixel has nothing to filter (the resamplers leave their
    // target alone): every target pixel is that pixel.
    const bool Single = SrcWidth < 2 && SrcHeight < 2;
    const TIEPixelFormat Target = Single ? Part->GetPixelFormat() : Bilevel && IsProjection(Filter) ? ie1g : ie24RGB;
    if (!Result.Allocate(DestWidth, DestHeight, Target))
        return false;
    bool Done = true;
    if (Single) {
        Part->CopyPaletteTo(&Result);
        StretchNearest(Part, &Result);
    } else if (Bilevel) {
        Done = ResampleBilevel(Part, &Result, Filter);
    } else {
        Done = ResampleFiltered(Part, &Result, Filter);
    }
    if (!Done)
        return false;
    if (HasAlpha) {
        TIEBitmap* PartAlpha = Part->GetAlphaChannel();
        TIEBitmap* ResultAlpha = Result.GetAlphaChannel();
        if (!ResultAlpha)
            return false;
        if (Single)
            StretchNearest(PartAlpha, ResultAlpha);
        else if (!ResamplePlane8(PartAlpha, ResultAlpha, Filter))
            return false;
        ResultAlpha->Full = PartAlpha->Full;
    } else {
        Result.RemoveAlphaChannel(false, 0);
    }
    return true;
}

void RenderResampled(TIEBitmap* Source, TIEBitmap* Dest, const TIERectangle* Clip, int32_t DestX, int32_t DestY,
                     int32_t DestWidth, int32_t DestHeight, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                     int32_t SrcHeight, bool UseAlpha, bool ReuseRows, int32_t Transparency, TResampleFilter Filter,
                     TIEBlendOperation BlendOp)
{
    const bool HasAlpha = UseAlpha && Source->HasAlphaChannel();
    // A 1-bit picture whose width does not grow, without alpha in use, is
    // projected to grey; everything else goes through the resamplers.
    const bool Project = Source->GetPixelFormat() == ie1g && SrcWidth >= DestWidth && !HasAlpha &&
                         !IsProjection(Filter);
    TIEBitmap Resampled;
    if (!ResampleRect(Source, SrcX, SrcY, SrcWidth, SrcHeight, DestWidth, DestHeight, Filter, UseAlpha, Project,
                      Resampled))
        return;
    // The display adjustments travel; the display range does not (the
    // resampled pixels are 8-bit colours already).
    for (int I = 0; I < 4; ++I)
        Resampled.ChannelOffsets[I] = Source->ChannelOffsets[I];
    Resampled.AdjustFlag = Source->AdjustFlag;
    Resampled.Contrast = Source->Contrast;
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowMap;
    Resampled.RenderBitmap(Dest, Rows, Columns, RowMap, Clip, DestX, DestY, Resampled.GetWidth(),
                           Resampled.GetHeight(), 0, 0, Resampled.GetWidth(), Resampled.GetHeight(), UseAlpha,
                           ReuseRows, Transparency, rfNone, true, BlendOp);
}
