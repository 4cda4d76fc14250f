/*
 * Copies pixels and colour tables between platform bitmaps, and widens 1-bit pictures to 24 bits.
 * The functions keep no state of their own. A copy first gives the target its format and size,
 * then its colour table, then its rows, since the later steps rely on the shape set earlier.
 * Cloning is that same copy into a fresh bitmap, so a null source yields a bitmap nothing was
 * copied into.
 */
#include "core/bitmap/vclbitmap_helpers.h"

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/util/bit_helpers.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"

void SetGrayPalette(TBitmap* Bitmap)
{
    if (!Bitmap)
        return;
    TPaletteEntry Entries[256];
    for (int I = 0; I < 256; ++I)
        Entries[I] = TPaletteEntry{uint8_t(I), uint8_t(I), uint8_t(I), 0};
    Bitmap->SetPaletteEntries(0, 256, Entries);
}

bool HasGrayPalette(TBitmap* Bitmap)
{
    if (!Bitmap || Bitmap->PaletteSize() != 256)
        return false;
    TPaletteEntry Entries[256];
    // A short read would leave the tail of Entries uninitialised, and the comparison below would
    // then test garbage.
    if (Bitmap->GetPaletteEntries(0, 256, Entries) != 256)
        return false;
    for (int I = 0; I < 256; ++I)
        if (Entries[I].peRed != I || Entries[I].peGreen != I || Entries[I].peBlue != I)
            return false;
    return true;
}

void CopyVclPalette(TBitmap* Source, TIEBitmap* Dest)
{
    // Only an ie8p bitmap has a palette. (No format query here: this runs
    // inside the query of a platform-bitmap-located Dest.)
    if (!Source || !Dest || Source->PixelFormat() != pf8bit)
        return;
    TRGB* Palette = Dest->GetPaletteBuffer();
    if (!Palette)
        return;
    TPaletteEntry Entries[256];
    // The smaller count keeps the loop inside both the entries actually read and Dest's palette.
    const int32_t Count = std::min(Source->GetPaletteEntries(0, 256, Entries), Dest->GetPaletteCount());
    for (int32_t I = 0; I < Count; ++I)
        Palette[I] = TRGB{Entries[I].peBlue, Entries[I].peGreen, Entries[I].peRed};
}

void CopyVclBitmap(TBitmap* Source, TBitmap* Dest)
{
    if (!Source || !Dest || Source == Dest)
        return;
    const TPixelFormat Format = Source->PixelFormat();
    if (Source->Width() < 1 || Source->Height() < 1) {
        Dest->SetSize(1, 1);
        Dest->SetPixelFormat(Format);
        return;
    }
    // Shrinking to 1 x 1 first means the format change has at most one pixel to carry over, not
    // the whole old picture. A Dest that already matches keeps its storage.
    if (Dest->Width() != Source->Width() || Dest->Height() != Source->Height() || Dest->PixelFormat() != Format) {
        Dest->SetSize(1, 1);
        Dest->SetPixelFormat(Format);
        Dest->SetSize(Source->Width(), Source->Height());
    }
    const int32_t Colours = Source->PaletteSize();
    if (Colours > 0) {
        TPaletteEntry Entries[256];
        const int32_t Got = Source->GetPaletteEntries(0, std::min(Colours, 256), Entries);
        Dest->SetPaletteEntries(0, Got, Entries);
    }
    // Row lengths may differ between the two bitmaps, so the shorter one bounds the copy.
    const int64_t Bytes = std::min(Source->BytesPerLine(), Dest->BytesPerLine());
    for (int32_t Y = 0; Y < Source->Height(); ++Y)
        std::memcpy(Dest->ScanLine(Y), Source->ScanLine(Y), size_t(Bytes));
}

std::unique_ptr<TBitmap> CloneVclBitmap(TBitmap* Source)
{
    auto Copy = std::make_unique<TBitmap>();
    CopyVclBitmap(Source, Copy.get());
    return Copy;
}

void VclBitmap1To24(TBitmap* Source, TBitmap* Dest, TIEProgressRecord& Progress)
{
    if (!Source || !Dest || Source == Dest)
        return;
    Dest->SetSize(1, 1);
    Dest->SetPixelFormat(pf24bit);
    const int32_t W = Source->Width(), H = Source->Height();
    Dest->SetSize(W, H);
    // Tested after the resize, so a Source that is not 1-bit still leaves Dest as 24-bit in
    // Source's size, with no pixels converted. The size comparison catches a resize that did not
    // take effect.
    if (W < 1 || H < 1 || Source->PixelFormat() != pf1bit || Dest->Width() != W || Dest->Height() != H)
        return;
    Progress.PerUnit = 100.0 / (H + 0.5);
    // A width of 20 gives Whole = 2 and Rest = 4: two full 24-byte groups, then 12 bytes from the
    // third source byte.
    const int32_t Whole = W / 8, Rest = W % 8;
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* In = Source->ScanLine(Y);
        uint8_t* Out = Dest->ScanLine(Y);
        for (int32_t I = 0; I < Whole; ++I, Out += 24)
            std::memcpy(Out, BitExpandTable[In[I]], 24);
        // A full 24-byte copy here could run past the end of the row.
        if (Rest > 0)
            std::memcpy(Out, BitExpandTable[In[Whole]], size_t(3 * Rest));
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, Trunc(Progress.PerUnit * (Y + 1)));
    }
}
