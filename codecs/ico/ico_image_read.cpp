// One image of an icon or cursor: a PNG stream, handed to the PNG reader, or
// a DIB: its header, colour table, XOR rows (the colours) and AND rows (the
// transparency), bottom row first. Nothing is allocated before the sizes are
// checked against the cap and against what the stream holds; rows the data
// do not reach stay zero and set the abort flag.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "codecs/ico/ico_layout.h"
#include "codecs/ico/ico_read_parts.h"
#include "codecs/png/pngfilt.h"
#include "core/bitmap/alpha_rows.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/util/numeric_routines.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

bool IsWhite(TRGB C)
{
    return C.r == 255 && C.g == 255 && C.b == 255;
}
bool IsBlack(TRGB C)
{
    return C.r == 0 && C.g == 0 && C.b == 0;
}

// How XOR pixels become bitmap pixels.
enum class TIcoTarget {
    Bilevel,          // 1 bit, colour table black then white: the bits as they are
    BilevelInverted,  // 1 bit, colour table white then black
    Indexed,          // 4 or 8 bits into ie8p (native pixel format)
    Rgb,              // any depth into ie24RGB
};

class TIcoDibReader {
public:
    TIcoDibReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                  const TIcoImageSource& Source)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress), FSource(Source)
    {
    }

    void Run(const uint8_t* Header, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
    {
        if (!ReadHeader(Header))
            return Abort();
        if (!ReadColorTable())
            return Abort();
        FParams.Width = FParams.OriginalWidth = int32_t(FWidth);
        FParams.Height = FParams.OriginalHeight = int32_t(FHeight);
        if (ParamsOnly)
            return;
        if (FBitmap == nullptr)
            return Abort();
        if (!Allocate())
            return;
        // The transparency goes into the bitmap's alpha channel as the rows
        // come, held where the pixels are.
        AlphaMask.reset();
        if (!IgnoreAlpha) {
            FAlpha.emplace(FBitmap, false);
            if (!FAlpha->Make())
                return Abort();
            FRowOpaque.assign(size_t(FHeight), 1);
        }
        const bool XorWhole = ReadXorRows();
        ReadAndRows(XorWhole);
        if (FAlpha) {
            FAlpha->Finish();
            // A wholly opaque icon has no transparency to hand back.
            if (!FSource.Cursor && std::find(FRowOpaque.begin(), FRowOpaque.end(), 0) == FRowOpaque.end())
                FAlpha->Drop();
        }
    }

private:
    void Abort() { IEProgressAbort(FProgress); }

    // The 40-byte header and what the directory adds: size, depth,
    // resolution, pixel format. False when they cannot make a picture.
    bool ReadHeader(const uint8_t* H)
    {
        const uint32_t HeaderSize = BmpGet32(H);
        const int32_t HeaderWidth = int32_t(BmpGet32(H + 4));
        const uint32_t HeaderHeight = BmpGet32(H + 8);  // the XOR and the AND rows
        const uint16_t HeaderBits = BmpGet16(H + 14);
        const uint32_t Compression = BmpGet32(H + 16);
        const int32_t XPelsPerMeter = int32_t(BmpGet32(H + 24));
        const int32_t YPelsPerMeter = int32_t(BmpGet32(H + 28));
        FColorsUsed = BmpGet32(H + 32);
        // A header that lies about its own size, or pixels stored other than
        // as plain rows, cannot be read as rows.
        if (HeaderSize < uint32_t(IcoDibHeaderSize) || HeaderSize > IcoLongestDibHeader || Compression != 0)
            return false;
        if (HeaderSize > uint32_t(IcoDibHeaderSize) &&
            !IESeekChecked(FStream, FStream->GetPosition() + (HeaderSize - IcoDibHeaderSize)))
            return false;

        const TIcoEntry& E = FSource.Entry;
        const int64_t HalfHeight = HeaderHeight / 2;
        if (FSource.Resource) {
            FWidth = HeaderWidth;
            FHeight = HalfHeight;
            if (!FSource.Cursor) {
                FParams.SetImageIndex(0);
                FParams.IcoSizes[0] = TSize{HeaderWidth, int32_t(HalfHeight)};
            }
        } else if (FSource.Cursor) {
            FWidth = E.Width != 0 ? E.Width : 256;
            FHeight = E.Height != 0 ? E.Height : 256;
        } else {
            FWidth = E.Width != 0 ? int64_t(E.Width) : int64_t(HeaderWidth);
            FHeight = E.Height != 0 ? int64_t(E.Height) : HalfHeight;
            // A header of icon size that disagrees with the entry wins: it
            // lays out the rows.
            if (E.Width != 0 && HeaderWidth != 0 && E.Width != HeaderWidth && uint32_t(HeaderWidth) < 2048 &&
                HeaderHeight < 2048) {
                FWidth = HeaderWidth;
                FHeight = HalfHeight;
            }
        }

        FParams.SetDpiX(XPelsPerMeter < 1 ? DefaultDpiX : Round(XPelsPerMeter / 100.0 * 2.54));
        FParams.SetDpiY(YPelsPerMeter < 1 ? DefaultDpiY : Round(YPelsPerMeter / 100.0 * 2.54));

        if (HeaderBits != 0)
            FDepth = HeaderBits;
        else if (!FSource.Cursor && E.BitCount != 0)
            FDepth = E.BitCount;
        else if (E.ColorCount != 0)
            FDepth = MaskTopBit(E.ColorCount);
        else
            return false;
        if (FSource.Cursor) {
            FParams.BitsPerSample = FDepth;
            FParams.SamplesPerPixel = 1;
        } else if (FDepth > 8) {
            FParams.BitsPerSample = 8;
            FParams.SamplesPerPixel = FDepth == 32 ? 4 : 3;
        } else {
            FParams.BitsPerSample = FDepth;
            FParams.SamplesPerPixel = 1;
        }
        return FWidth >= 1 && FHeight >= 1 && FWidth <= INT32_MAX && FHeight <= INT32_MAX;
    }

    // The colour table: 2^depth entries, black past the entries the file
    // holds (its colours-used count when that is smaller, else 2^depth).
    bool ReadColorTable()
    {
        FParams.FreeColorMap();
        if (FDepth < 1 || FDepth > 8)
            return true;
        const int32_t Colors = 1 << FDepth;
        const int64_t Stored = FColorsUsed >= 1 && FColorsUsed <= uint32_t(Colors) ? int64_t(FColorsUsed) : Colors;
        std::vector<uint8_t> Table(size_t(Stored) * 4);
        if (!IEReadChecked(FStream, Table.data(), int64_t(Table.size())))
            return false;
        TRGB* Map = FParams.AllocColorMap(Colors);
        for (int64_t i = 0; i < Stored; ++i)
            Map[i] = TRGB{Table[size_t(i) * 4], Table[size_t(i) * 4 + 1], Table[size_t(i) * 4 + 2]};
        std::copy(Map, Map + Colors, FPalette);
        return true;
    }

    // Settles the pixel format and allocates the bitmap. False (aborting)
    // when the picture cannot or must not be had.
    bool Allocate()
    {
        switch (FDepth) {
        case 1: case 4: case 8: case 24: case 32: break;
        default: Abort(); return false;  // pixels of that depth cannot be decoded
        }
        FRowBytes = IcoXorRowBytes(FWidth, FDepth);
        FAndRowBytes = IcoAndRowBytes(FWidth);
        // Short data are read as far as they go; a header asking for a large
        // picture that the stream cannot hold is refused before allocating.
        const int64_t XorBytes = IECheckedImageBytes(FWidth, FHeight, FDepth, INT64_MAX);
        if (XorBytes < 0 || (!IEStreamHolds(FStream, XorBytes) && FWidth * FHeight > IcoShortDataPixelLimit)) {
            Abort();
            return false;
        }
        const bool Native = !FSource.Cursor && FParams.NativePixelFormat && (FDepth == 4 || FDepth == 8);
        if (FDepth == 1 && IsBlack(FPalette[0]) && IsWhite(FPalette[1]))
            FTarget = TIcoTarget::Bilevel;
        else if (FDepth == 1 && IsWhite(FPalette[0]) && IsBlack(FPalette[1]))
            FTarget = TIcoTarget::BilevelInverted;
        else if (Native)
            FTarget = TIcoTarget::Indexed;
        else
            FTarget = TIcoTarget::Rgb;
        const TIEPixelFormat Format = FTarget == TIcoTarget::Indexed                                        ? ie8p
                                      : FTarget == TIcoTarget::Bilevel || FTarget == TIcoTarget::BilevelInverted ? ie1g
                                                                                                            : ie24RGB;
        if (!IEAllocateChecked(FBitmap, FWidth, FHeight, Format, FProgress))
            return false;
        if (Format == ie8p) {
            for (int32_t i = 0; i < 256; ++i)
                FBitmap->SetPaletteEntry(i, TRGBToPacked(FPalette[i]));
            FBitmap->PaletteUsed = 1 << FDepth;
        }
        FBackground = FSource.Cursor ? FParams.CurBackground : FParams.IcoBackground;
        return true;
    }

    // The XOR rows into the bitmap. False when the data ended first (the
    // rows not reached stay zero; the abort flag is set).
    bool ReadXorRows()
    {
        const int32_t W = int32_t(FWidth), H = int32_t(FHeight);
        std::vector<uint8_t> Row(static_cast<size_t>(FRowBytes));
        IEProgressBegin(FProgress, H);
        int32_t LastPercent = -1;
        for (int32_t r = 0; r < H; ++r) {
            const int32_t Percent = Trunc(double(r) * FProgress.PerUnit);
            if (Percent != LastPercent) {
                IEProgressReport(FProgress, Percent);
                LastPercent = Percent;
            }
            if (IEProgressAborting(FProgress))
                return false;
            const int64_t Got = FStream->Read(Row.data(), FRowBytes);
            // Pixels whose bits all arrived.
            const int32_t Have = Got >= FRowBytes ? W : int32_t(std::min<int64_t>(W, Got * 8 / FDepth));
            StoreXorRow(Row.data(), H - 1 - r, Have);
            if (Got < FRowBytes) {
                Abort();
                return false;
            }
        }
        return true;
    }

    // File row bytes into bitmap row Y; only the first Have pixels (the
    // rest of the row stays zero).
    void StoreXorRow(const uint8_t* Src, int32_t Y, int32_t Have)
    {
        uint8_t* Dst = FBitmap->GetScanline(Y);
        TRGB* Rgb = reinterpret_cast<TRGB*>(Dst);
        uint8_t* Alpha = FAlpha && FDepth == 32 ? FAlpha->WriteRow(Y) : nullptr;
        for (int32_t x = 0; x < Have; ++x) {
            switch (FDepth) {
            case 1: {
                const int32_t Bit = (Src[x >> 3] >> (7 - (x & 7))) & 1;
                if (FTarget == TIcoTarget::Rgb)
                    Rgb[x] = FPalette[Bit];
                else
                    SetPackedBit(Dst, x, FTarget == TIcoTarget::Bilevel ? Bit : !Bit);
                break;
            }
            case 4: {
                const uint8_t Index = (x & 1) ? Src[x >> 1] & 0x0F : Src[x >> 1] >> 4;
                if (FTarget == TIcoTarget::Indexed)
                    Dst[x] = Index;
                else
                    Rgb[x] = FPalette[Index];
                break;
            }
            case 8:
                if (FTarget == TIcoTarget::Indexed)
                    Dst[x] = Src[x];
                else
                    Rgb[x] = FPalette[Src[x]];
                break;
            case 24: Rgb[x] = TRGB{Src[3 * x], Src[3 * x + 1], Src[3 * x + 2]}; break;
            case 32:
                Rgb[x] = TRGB{Src[4 * x], Src[4 * x + 1], Src[4 * x + 2]};
                if (Alpha) {
                    Alpha[x] = Src[4 * x + 3];
                    FAllAlphaZero = FAllAlphaZero && Src[4 * x + 3] == 0;
                    if (Src[4 * x + 3] != 255)
                        FRowOpaque[size_t(Y)] = 0;
                }
                break;
            default: break;
            }
        }
    }

    // The AND rows: transparency into the mask and, for 1 to 8 bits, the
    // transparent pixels' colours.
    void ReadAndRows(bool XorWhole)
    {
        const bool Paletted = FDepth <= 8;
        if (!XorWhole)
            return;
        const int64_t AndBytes = FAndRowBytes * FHeight;
        if (!Paletted) {
            // Only transparency is in the AND rows, and only when the
            // colour pixels carry none of their own. Some writers leave them
            // out; rows cut short are short data all the same.
            const int64_t Remaining = IEStreamRemaining(FStream);
            if (Remaining == 0)
                return;
            if (Remaining < AndBytes)
                return Abort();
            if (!FAlpha || (FDepth == 32 && !FAllAlphaZero))
                return;
        }
        const int32_t W = int32_t(FWidth), H = int32_t(FHeight);
        const bool WhiteBackground = IsWhite(FBackground);
        std::vector<uint8_t> Row(static_cast<size_t>(FAndRowBytes));
        for (int32_t r = 0; r < H; ++r) {
            if (IEProgressAborting(FProgress))
                return;
            if (FStream->Read(Row.data(), FAndRowBytes) < FAndRowBytes) {
                // Rows not reached keep their pixels opaque.
                Abort();
                return;
            }
            const int32_t Y = H - 1 - r;
            uint8_t* Dst = FBitmap->GetScanline(Y);
            uint8_t* Alpha = FAlpha ? FAlpha->WriteRow(Y) : nullptr;
            if (Alpha)
                FRowOpaque[size_t(Y)] = 1;
            for (int32_t x = 0; x < W; ++x) {
                const bool Transparent = (Row[size_t(x >> 3)] >> (7 - (x & 7))) & 1;
                if (Alpha) {
                    Alpha[x] = Transparent ? 0 : 255;
                    if (Transparent)
                        FRowOpaque[size_t(Y)] = 0;
                }
                if (!Transparent || !Paletted)
                    continue;
                switch (FTarget) {
                case TIcoTarget::Bilevel:
                case TIcoTarget::BilevelInverted:
                    // The background shows through; where the pixel is
                    // white it inverts the background instead.
                    SetPackedBit(Dst, x, (GetPackedBit(Dst, x) != 0) != WhiteBackground);
                    break;
                case TIcoTarget::Rgb: reinterpret_cast<TRGB*>(Dst)[x] = FBackground; break;
                case TIcoTarget::Indexed: break;  // the index stays; the mask tells
                }
            }
        }
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    const TIcoImageSource& FSource;
    int64_t FWidth = 0;
    int64_t FHeight = 0;
    int32_t FDepth = 0;
    uint32_t FColorsUsed = 0;
    int64_t FRowBytes = 0;
    int64_t FAndRowBytes = 0;
    TRGB FPalette[256] = {};
    TRGB FBackground{};
    TIcoTarget FTarget = TIcoTarget::Rgb;
    // The alpha channel's rows, and for each row whether it is wholly
    // opaque.
    std::optional<TIEAlphaRows> FAlpha;
    std::vector<uint8_t> FRowOpaque;
    bool FAllAlphaZero = true;
};

}  // namespace

void IcoReadImage(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                  TIEProgressRecord& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha,
                  const TIcoImageSource& Source)
{
    uint8_t Header[IcoDibHeaderSize] = {};
    const int64_t Got = Stream->Read(Header, IcoDibHeaderSize);
    if (IcoStartsWithPng(Header, Got)) {
        // The PNG reader fills the alpha channel itself.
        Stream->Seek(-Got, soFromCurrent);
        PngDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
        return;
    }
    if (Got < IcoDibHeaderSize) {
        IEProgressAbort(Progress);
        return;
    }
    TIcoDibReader Reader(Stream, Bitmap, Params, Progress, Source);
    Reader.Run(Header, ParamsOnly, AlphaMask, IgnoreAlpha);
}
