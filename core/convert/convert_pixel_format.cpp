// A bitmap filled from another of any pixel format, and a bitmap changing
// its own format in place.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/conversion_formulas.h"
#include "core/convert/convert_bilevel.h"
#include "core/convert/convert_rows.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/quantizer.h"
#include "platform/graphics/bitmap.h"

namespace {

// A private 24-bit copy of Source, for the conversions that need a whole
// 24-bit picture; the caller's Source stays as it is. Source's display
// range shapes its 16-bit greys, as if Source itself had changed format.
std::unique_ptr<TIEBitmap> Private24BitCopy(TIEBitmap* Source)
{
    auto Copy = std::make_unique<TIEBitmap>();
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    if (!Copy->Allocate(W, H, ie24RGB))
        return nullptr;
    const TRowSource S = RowSourceOf(Source, Source);
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Copy.get(), ieaWrite);
    for (int32_t y = 0; y < H; ++y)
        RowToBgr(S, Source->GetScanline(y), Copy->GetScanline(y), W);
    return Copy;
}

void SetGreyRamp(TIEBitmap* Dest)
{
    TRGB* Palette = Dest->GetPaletteBuffer();
    const int32_t Count = std::min(Dest->GetPaletteCount(), 256);
    for (int32_t i = 0; i < Count; ++i)
        Palette[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
}

// Rows of Dest from rows of Source, each through its own rule or through
// one 24-bit row.
void ConvertRows(TIEBitmap* Dest, TIEBitmap* Source)
{
    const int32_t W = Dest->GetWidth(), H = Dest->GetHeight();
    const TIEPixelFormat To = Dest->GetPixelFormat();
    const TRowSource S = RowSourceOf(Source, Dest);
    std::vector<uint8_t> Bgr(static_cast<size_t>(W) * 3);
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Dest, ieaWrite);
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* In = Source->GetScanline(y);
        uint8_t* Out = Dest->GetScanline(y);
        if (!ConvertRowDirect(S, In, To, Out, W)) {
            // Through 24-bit: the source's own display range applies.
            TRowSource Own = S;
            Own.DisplayRangeMin = Source->DisplayRangeMin;
            Own.DisplayRangeMax = Source->DisplayRangeMax;
            RowToBgr(Own, In, Bgr.data(), W);
            BgrToRow(Bgr.data(), To, Out, W);
        }
    }
}

// An ie24RGB Source reduced into the ie8p Dest by a quantizer aiming for
// Dest's PaletteUsed colours.
void Quantize(TIEBitmap* Dest, TIEBitmap* Source)
{
    TRGB Palette[256] = {};
    const int32_t Colours = std::clamp(Dest->PaletteUsed, 1, 256);
    const TIEQuantizer Quantizer(Source, Palette, Colours);
    if (Dest->GetPaletteCount() >= 256)
        std::memcpy(Dest->GetPaletteBuffer(), Palette, sizeof Palette);
    const int32_t W = Dest->GetWidth(), H = Dest->GetHeight();
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Dest, ieaWrite);
    // Neighbouring pixels often repeat a colour: remember the last lookup.
    uint32_t LastKey = 0xFFFFFFFF;
    uint8_t LastIndex = 0;
    for (int32_t y = 0; y < H; ++y) {
        const TRGB* In = reinterpret_cast<const TRGB*>(Source->GetScanline(y));
        uint8_t* Out = Dest->GetScanline(y);
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t Key = TRGBToPacked(In[x]);
            if (Key != LastKey) {
                LastKey = Key;
                LastIndex = uint8_t(std::clamp(Quantizer.ColorIndex(In[x]), 0, 255));
            }
            Out[x] = LastIndex;
        }
    }
}

void ToPalette(TIEBitmap* Dest, TIEBitmap* Source)
{
    switch (Source->GetPixelFormat()) {
    case ie1g:
        if (Dest->GetPaletteCount() >= 2) {
            Dest->GetPaletteBuffer()[0] = TRGB{0, 0, 0};
            Dest->GetPaletteBuffer()[1] = TRGB{255, 255, 255};
        }
        ConvertRows(Dest, Source);
        break;
    case ie8g:
    case ie16g:
    case ie32f:
        SetGreyRamp(Dest);
        ConvertRows(Dest, Source);
        break;
    case ie24RGB:
        Quantize(Dest, Source);
        break;
    default:
        if (std::unique_ptr<TIEBitmap> Copy = Private24BitCopy(Source))
            Quantize(Dest, Copy.get());
        break;
    }
}

void ToBilevel(TIEBitmap* Dest, TIEBitmap* Source)
{
    const TIEPixelFormat From = Source->GetPixelFormat();
    if (Dest->BilevelMode == 0) {
        OrderedDither(Source, Dest, false, nullptr);
        return;
    }
    if (Dest->BilevelMode != 1)
        return;
    TIEProgressRecord NoProgress;
    switch (From) {
    case ie8p:
    case ie8g:
    case ie16g:
    case ie24RGB:
    case ie32f:
        ConvertToBilevel(Source, Dest, ieThresholdAverage, NoProgress);
        break;
    default:
        // The average colour is taken from the 24-bit picture.
        if (std::unique_ptr<TIEBitmap> Copy = Private24BitCopy(Source))
            ConvertToBilevel(Copy.get(), Dest, ieThresholdAverage, NoProgress);
        break;
    }
}

void ConvertPixels(TIEBitmap* Dest, TIEBitmap* Source)
{
    switch (Dest->GetPixelFormat()) {
    case ie1g:
        ToBilevel(Dest, Source);
        break;
    case ie8p:
        ToPalette(Dest, Source);
        break;
    default:
        ConvertRows(Dest, Source);
        break;
    }
}

// --- The platform-bitmap location ---------------------------------------

// A memory copy of Bitmap's pixels (the platform bitmap stays as it is).
std::unique_ptr<TIEBitmap> MemoryCopy(TIEBitmap* Bitmap)
{
    auto Copy = std::make_unique<TIEBitmap>();
    Copy->AssignImage(Bitmap);
    if (Copy->IsEmpty())
        return nullptr;
    return Copy;
}

bool ChangeVclPixelFormat(TIEBitmap* Bitmap, TIEPixelFormat NewFormat)
{
    TBitmap* Vcl = Bitmap->GetVclBitmap();
    if (!Vcl)
        return false;
    if (Vcl->Width() == 0 || Vcl->Height() == 0) {
        if (NewFormat != ie1g && NewFormat != ie24RGB)
            return false;
        Vcl->SetPixelFormat(NewFormat == ie1g ? pf1bit : pf24bit);
        Bitmap->SyncFromVclBitmap();
        return true;
    }
    const TPixelFormat Now = Vcl->PixelFormat();
    std::unique_ptr<TIEBitmap> Work;
    if (Now == pf1bit && NewFormat == ie24RGB) {
        Work = MemoryCopy(Bitmap);
        if (!Work || !Work->SetPixelFormat(ie24RGB))
            return false;
    } else if (Now == pf24bit && NewFormat == ie1g) {
        Work = MemoryCopy(Bitmap);
        if (!Work)
            return false;
        TIEProgressRecord NoProgress;
        if (Bitmap->BilevelMode == 0)
            DitherToBilevel(Work.get(), NoProgress);
        else if (Bitmap->BilevelMode == 1)
            ThresholdToBilevel(Work.get(), ieThresholdAverage, NoProgress);
        else
            return false;
    } else if (Now == pf24bit && NewFormat == ie8g) {
        Work = MemoryCopy(Bitmap);
        if (!Work || !Work->SetPixelFormat(ie8g))
            return false;
    } else {
        return false;  // no other change is made on a platform bitmap
    }
    // Assigning reshapes the platform bitmap to the new format.
    Bitmap->AssignImage(Work.get());
    Bitmap->SyncFromVclBitmap();
    return Bitmap->GetPixelFormat() == NewFormat;
}

}  // namespace

void ConvertPixelFormat(TIEBitmap* Dest, TIEBitmap* Source)
{
    if (!Dest || !Source || Dest == Source)
        return;
    if (Dest->GetLocation() == ieTBitmap)
        return;
    if (Dest->GetWidth() != Source->GetWidth() || Dest->GetHeight() != Source->GetHeight())
        return;
    const TIEPixelFormat From = Source->GetPixelFormat();
    const TIEPixelFormat To = Dest->GetPixelFormat();
    if (From != ieEmptyFormat && From != To && !Dest->IsEmpty() && !Source->IsEmpty())
        ConvertPixels(Dest, Source);
    if (Source->HasAlphaChannel())
        if (TIEBitmap* Alpha = Dest->GetAlphaChannel())
            Alpha->Assign(Source->GetAlphaChannel());
    Dest->UpdateVclPalette();
}

bool ChangeBitmapPixelFormat(TIEBitmap* Bitmap, TIEPixelFormat NewFormat)
{
    if (!Bitmap || unsigned(NewFormat) >= unsigned(IEPixelFormatCount))
        return false;
    if (Bitmap->GetLocation() == ieTBitmap)
        return ChangeVclPixelFormat(Bitmap, NewFormat);
    if (NewFormat == ieEmptyFormat)
        return false;
    TIEBitmap Old;
    Bitmap->MoveStorageTo(&Old);
    if (!Bitmap->Allocate(Old.GetWidth(), Old.GetHeight(), NewFormat)) {
        // Without room for the new pixels the picture stays as it was.
        Old.MoveStorageTo(Bitmap);
        return false;
    }
    if (Old.GetPixelFormat() != ieEmptyFormat)
        ConvertPixelFormat(Bitmap, &Old);
    return true;
}
