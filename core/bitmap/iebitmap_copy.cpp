// Copies into and out of a bitmap: Assign, AssignImage, rectangle copies
// with clipping, and the fills.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/copy_rect_clip.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/pixel_helpers.h"
#include "core/hyiedefs.h"
#include "core/util/bit_helpers.h"
#include "platform/system/rounding.h"

namespace {

// Bytes per pixel of the formats that rectangle copies and fills move
// bytewise; 0 for ie1g (bits) and the empty format.
int32_t WholeBytesPerPixel(TIEPixelFormat Format)
{
    return BitCountOf(Format) / 8;
}

// One pixel of a fill value, as the fill tables define it per format.
struct TFillPixel {
    uint8_t Bytes[6] = {};
    int32_t Size = 0;     // bytes per pixel written (0: nothing to write)
    bool IsFull = false;  // the value is the maximum of every sample
};

bool IsWhite(TRGB C)
{
    return C.r == 255 && C.g == 255 && C.b == 255;
}

// The pixel that Fill and FillRect store for Value; ie1g is handled by the
// callers. ie32f carries Value itself; FillRect passes it truncated.
TFillPixel MakeFillPixel(TIEPixelFormat Format, double Value)
{
    TFillPixel P;
    const int32_t V = Trunc(Value);
    const TRGB C = TColorToTRGB(static_cast<TColor>(V));
    switch (Format) {
    case ie8p:
    case ie8g:
        P.Bytes[0] = uint8_t(V);
        P.Size = 1;
        P.IsFull = V == 255;
        break;
    case ie16g: {
        const uint16_t W = uint16_t(V);
        std::memcpy(P.Bytes, &W, 2);
        P.Size = 2;
        P.IsFull = V == 65535;
        break;
    }
    case ie24RGB:
        std::memcpy(P.Bytes, &C, 3);
        P.Size = 3;
        P.IsFull = IsWhite(C);
        break;
    case ie32f: {
        const float F = static_cast<float>(Value);
        std::memcpy(P.Bytes, &F, 4);
        P.Size = 4;
        P.IsFull = Value == 1.0;
        break;
    }
    case ieCMYK: {
        const int32_t Cmyk = RgbToCmyk(TRGBToPacked(C));
        std::memcpy(P.Bytes, &Cmyk, 4);
        P.Size = 4;
        P.IsFull = IsWhite(C);
        break;
    }
    case ieRGB48: {
        const TRGB48 W{uint16_t(C.r * 257), uint16_t(C.g * 257), uint16_t(C.b * 257)};
        std::memcpy(P.Bytes, &W, 6);
        P.Size = 6;
        P.IsFull = IsWhite(C);
        break;
    }
    case ieCIELab: {
        const TCIELab Lab = RGBToCIELab(TRGBToPacked(C));
        std::memcpy(P.Bytes, &Lab, 3);
        P.Size = 3;
        P.IsFull = IsWhite(C);
        break;
    }
    case ie32RGB:
        // Blue, green, red; the fourth byte is left alone.
        std::memcpy(P.Bytes, &C, 3);
        P.Size = 3;
        P.IsFull = IsWhite(C);
        break;
    default:
        break;
    }
    return P;
}

}  // namespace

// ---------------------------------------------------------------------------
// Assign

void TIEBitmap::Assign(TObject* SourceObject)
{
    auto* Source = dynamic_cast<TIEBitmap*>(SourceObject);
    if (!Source || Source == this)
        return;
    // This bitmap's own alpha channel as the source: releasing the storage
    // below would free it, so it is detached first and freed at the end.
    std::unique_ptr<TIEBitmap> OwnAlpha;
    if (Source == AlphaChannel) {
        OwnAlpha.reset(AlphaChannel);
        AlphaChannel = nullptr;
    }
    NeedsRealloc = true;
    PixelsVoid = false;  // new pixels arrived by another road
    if (Source->Location == ieTBitmap)
        Source->SyncFromVclBitmap();
    if (Location == ieTBitmap)
        SyncFromVclBitmap();

    if (Source->IsEmpty()) {
        // A copy of nothing is empty, whatever this bitmap held.
        FreeImage(true);
        PixelFormat = Source->PixelFormat;
        if (Location != ieTBitmap)
            RowAlignment = Source->RowAlignment;
        BilevelMode = Source->BilevelMode;
        return;
    }

    // A platform bitmap cannot hold every format (and holds ie16g only as
    // ie8g): such a copy goes to memory instead of losing samples.
    if (Location == ieTBitmap && (!VclBitmapCanHold(Source->PixelFormat) || Source->PixelFormat == ie16g)) {
        FreeImage(true);
        Location = ieMemory;
    }

    if (Location == ieTBitmap) {
        try {
            ShapeVclBitmapFor(Source);
        } catch (...) {
            FreeImage(true);
            return;
        }
        Full = Source->Full;
    } else {
        FreeImage(true);
        Width = Source->Width;
        Height = Source->Height;
        PixelFormat = Source->PixelFormat;
        RowAlignment = Source->RowAlignment;
        if (!AllocateImageOrEmpty())
            return;
    }

    CopyPixelsFrom(Source);

    if (!IsAlphaChannel) {
        if (Source->AlphaChannel) {
            if (!AlphaChannel) {
                AlphaChannel = new TIEBitmap();
                AlphaChannel->IsAlphaChannel = true;
                AlphaChannel->Location = Location == ieTBitmap ? ieMemory : Location;
            }
            AlphaChannel->Assign(Source->AlphaChannel);
        } else {
            RemoveAlphaChannel(false, clWhite);
        }
    }
    Source->CopyPaletteTo(this);
    BilevelMode = Source->BilevelMode;
}

void TIEBitmap::Assign(TBitmap* Source)
{
    CopyFromVclBitmap(Source);
}

void TIEBitmap::AssignImage(TIEBitmap* Source)
{
    if (!Source || Source == this)
        return;
    if (Source->Location == ieTBitmap)
        Source->SyncFromVclBitmap();
    if (Location == ieTBitmap)
        SyncFromVclBitmap();
    if (Source->IsEmpty())
        return;
    NeedsRealloc = true;
    PixelsVoid = false;  // new pixels arrived by another road

    if (Location == ieTBitmap && (!VclBitmapCanHold(Source->PixelFormat) || Source->PixelFormat == ie16g)) {
        FreeImage(false);
        Location = ieMemory;
    }

    bool Ok = true;
    if (Location == ieTBitmap) {
        try {
            ShapeVclBitmapFor(Source);
        } catch (...) {
            Ok = false;
        }
    } else {
        FreeImage(false);
        Width = Source->Width;
        Height = Source->Height;
        PixelFormat = Source->PixelFormat;
        Ok = AllocateImageOrEmpty();
    }
    if (!Ok) {
        FreeImage(true);
        return;
    }
    Full = false;
    CopyPixelsFrom(Source);
    Source->CopyPaletteTo(this);
    // The kept alpha channel must keep the owner's size.
    if (AlphaChannel && (AlphaChannel->Width != Width || AlphaChannel->Height != Height))
        AlphaChannel->ResizeStorage(Width, Height);
}

void TIEBitmap::CopyPixelsFrom(TIEBitmap* Source)
{
    if (Location == ieFile && Source->Location == ieFile && RowLen == Source->RowLen && Height == Source->Height &&
        !TopDown && !Source->TopDown) {
        // File to file without mapping a row, in large chunks.
        Source->UnmapAllRows();
        UnmapAllRows();
        Source->FileBuffer->CopyTo(FileBuffer.get(), 0, int64_t(RowLen) * Height);
        return;
    }
    CopyRowsFrom(Source);
}

// ---------------------------------------------------------------------------
// Rectangle copy

bool ClipCopyRect(TIEBitmap* Source, TIEBitmap* Dest, int32_t SrcX, int32_t SrcY, int32_t DestX, int32_t DestY,
                  int32_t Width, int32_t Height, TClippedCopy& C)
{
    if (!Source || !Dest)
        return false;
    const int64_t SW = Source->GetWidth(), SH = Source->GetHeight();
    const int64_t DW = Dest->GetWidth(), DH = Dest->GetHeight();
    if (SW < 1 || SH < 1 || DW < 1 || DH < 1 || Source->IsEmpty() || Dest->IsEmpty())
        return false;
    C = {SrcX, SrcY, DestX, DestY, Width, Height};
    if (C.DestX < 0) {
        C.SrcX -= C.DestX;
        C.Width += C.DestX;
        C.DestX = 0;
    }
    if (C.DestY < 0) {
        C.SrcY -= C.DestY;
        C.Height += C.DestY;
        C.DestY = 0;
    }
    // A rectangle starting beyond either bitmap copies nothing.
    if (C.DestX >= DW || C.DestY >= DH || C.SrcX >= SW || C.SrcY >= SH)
        return false;
    C.SrcX = std::max<int64_t>(C.SrcX, 0);
    C.SrcY = std::max<int64_t>(C.SrcY, 0);
    C.Width = std::min({C.Width, SW - C.SrcX, DW - C.DestX});
    C.Height = std::min({C.Height, SH - C.SrcY, DH - C.DestY});
    return C.Width > 0 && C.Height > 0;
}

void TIEBitmap::CopyRectTo(TIEBitmap* Dest, int32_t SrcX32, int32_t SrcY32, int32_t DestX32, int32_t DestY32,
                           int32_t Width32, int32_t Height32)
{
    TClippedCopy C;
    if (!ClipCopyRect(this, Dest, SrcX32, SrcY32, DestX32, DestY32, Width32, Height32, C))
        return;
    const int64_t SrcX = C.SrcX, SrcY = C.SrcY, DestX = C.DestX, DestY = C.DestY, W = C.Width, H = C.Height;

    const TIEPixelFormat SF = PixelFormat;
    const TIEPixelFormat DF = Dest->PixelFormat;
    enum { Bits, Expand, Bytes } Kind;
    int32_t PixelBytes = 0;
    if (SF == ie1g && DF == ie1g)
        Kind = Bits;
    else if (SF == ie1g && DF == ie24RGB)
        Kind = Expand;
    else if (SF == DF && (PixelBytes = WholeBytesPerPixel(SF)) > 0)
        Kind = Bytes;
    else
        return;

    const bool Self = Dest == this;
    // Within one bitmap, rows go in the order that never overwrites a row
    // before it is read.
    const bool Upward = Self && DestY > SrcY;
    std::vector<uint8_t> Scratch;
    if (Self)
        Scratch.resize(size_t(RowLen));
    TAccessModeScope ReadOnly(this, Self ? AccessMode : ieaRead);

    for (int64_t I = 0; I < H; ++I) {
        const int64_t Step = Upward ? H - 1 - I : I;
        const uint8_t* From = GetScanline(int32_t(SrcY + Step));
        if (Self) {
            // The next GetScanline may release this row (temporary file).
            std::memcpy(Scratch.data(), From, size_t(RowLen));
            From = Scratch.data();
        }
        uint8_t* To = Dest->GetScanline(int32_t(DestY + Step));
        switch (Kind) {
        case Bits:
            CopyBits(To, From, int32_t(DestX), int32_t(SrcX), int32_t(W), RowLen);
            break;
        case Expand:
            for (int64_t X = 0; X < W; ++X) {
                const uint8_t V = GetBitAt(From, int32_t(SrcX + X)) ? 255 : 0;
                std::memset(To + (DestX + X) * 3, V, 3);
            }
            break;
        case Bytes:
            std::memmove(To + DestX * PixelBytes, From + SrcX * PixelBytes, size_t(W * PixelBytes));
            break;
        }
    }
    Dest->Full = false;
}

// ---------------------------------------------------------------------------
// Fills

void TIEBitmap::Fill(double Value)
{
    const TIEPixelFormat Format = GetPixelFormat();
    if (Format == ieEmptyFormat)
        return;
    const int32_t V = Trunc(Value);

    if (Format == ie32RGB) {
        // The fourth bytes stay, so every row is read in as well.
        const TFillPixel P = MakeFillPixel(Format, Value);
        TAccessModeScope Mode(this, ieaRead | ieaWrite);
        for (int32_t Y = 0; Y < Height; ++Y) {
            uint8_t* Row = GetScanline(Y);
            for (int32_t X = 0; X < Width; ++X)
                std::memcpy(Row + int64_t(X) * 4, P.Bytes, 3);
        }
        Full = P.IsFull;
        return;
    }

    // Every other format: one template row (padding zero) into every row.
    std::vector<uint8_t> Template(size_t(std::max(RowLen, 0)), 0);
    bool IsFull = false;
    if (Format == ie1g) {
        std::fill(Template.begin(), Template.end(), V != 0 ? 0xFF : 0x00);
        IsFull = V != 0;
    } else if (Format == ie8p || Format == ie8g) {
        std::fill(Template.begin(), Template.end(), uint8_t(V));
        IsFull = V == 255;
    } else {
        const TFillPixel P = MakeFillPixel(Format, Value);
        for (int64_t X = 0; X < Width; ++X)
            std::memcpy(Template.data() + X * P.Size, P.Bytes, size_t(P.Size));
        IsFull = P.IsFull;
    }
    TAccessModeScope Mode(this, ieaWrite);
    for (int32_t Y = 0; Y < Height; ++Y)
        std::memcpy(GetScanline(Y), Template.data(), Template.size());
    Full = IsFull;
}

void TIEBitmap::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double Value)
{
    const TIEPixelFormat Format = GetPixelFormat();
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Width - 1);
    Y2 = std::min(Y2, Height - 1);
    if (Y2 < Y1 || X2 < X1 || Format == ieEmptyFormat)
        return;
    const int32_t V = Trunc(Value);

    if (Format == ie1g) {
        for (int32_t Y = Y1; Y <= Y2; ++Y) {
            uint8_t* Row = GetScanline(Y);
            for (int32_t X = X1; X <= X2; ++X)
                PutBitAt(Row, X, V != 0);
        }
        if (V == 0)
            Full = false;
        return;
    }

    // ie32f stores the truncated value here.
    const TFillPixel P = MakeFillPixel(Format, Format == ie32f ? double(V) : Value);
    if (P.Size == 0)
        return;
    // ie32RGB writes three bytes of its four.
    const int64_t Stride = WholeBytesPerPixel(Format);
    for (int32_t Y = Y1; Y <= Y2; ++Y) {
        uint8_t* Row = GetScanline(Y);
        for (int64_t X = X1; X <= X2; ++X)
            std::memcpy(Row + X * Stride, P.Bytes, size_t(P.Size));
    }
    // Full is a promise that every sample is at its maximum.
    if (!P.IsFull)
        Full = false;
}
