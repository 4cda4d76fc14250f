// The PCX reader: the header checked whole before anything is allocated,
// then the picture's data read into memory once and decoded line by line.

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "codecs/pcx/pcx_layout.h"
#include "codecs/pcx/pcxfilter.h"
#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// Every coded pair of bytes gives at most 63 bytes of line data. A picture
// whose lines need more than its data could ever give is a hostile header,
// not a truncated file, unless it is small enough to allocate anyway (a
// file cut short then still shows what it holds).
constexpr int64_t CodedBytesPerDataByte = 32;
constexpr int64_t AlwaysAllowedBitmapBytes = int64_t(16) << 20;

enum class TLayout {
    Unsupported,
    Bilevel,     // 1 bit, 1 plane, black and white: ie1g
    Indexed,     // up to 4 bits of index spread over bits and planes
    Palette256,  // 8 bits, 1 plane, the palette at the end
    Rgb,         // 8 bits, 3 planes
    Rgba,        // 8 bits, 4 planes, the fourth the alpha channel
};

TLayout LayoutOf(const TPcxHeader& H)
{
    const int32_t Bits = H.BitsPerPixel, Planes = H.Planes;
    if (Bits == 8)
        return Planes == 1 ? TLayout::Palette256 : Planes == 3 ? TLayout::Rgb : Planes == 4 ? TLayout::Rgba
                                                                                            : TLayout::Unsupported;
    if ((Bits == 1 || Bits == 2 || Bits == 4) && Planes >= 1 && Bits * Planes <= 4)
        return TLayout::Indexed;
    return TLayout::Unsupported;
}

TRGB HeaderColor(const TPcxHeader& H, int32_t Index)
{
    const uint8_t* P = H.Palette.data() + 3 * Index;
    return TRGB{P[2], P[1], P[0]};
}

bool SameColor(TRGB A, TRGB B) { return A.r == B.r && A.g == B.g && A.b == B.b; }
bool IsBlack(TRGB C) { return C.r == 0 && C.g == 0 && C.b == 0; }
bool IsWhite(TRGB C) { return C.r == 255 && C.g == 255 && C.b == 255; }

class TPcxReader {
public:
    TPcxReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress)
    {
    }

    void Run(int64_t DataSize, bool ParamsOnly)
    {
        const int64_t Start = FStream->GetPosition();
        const int64_t Remaining = IEStreamRemaining(FStream);
        DataSize = std::min(DataSize, Remaining);
        uint8_t Bytes[PcxHeaderSize];
        if (DataSize < PcxHeaderSize || !IEReadChecked(FStream, Bytes, PcxHeaderSize))
            return Abort();
        PcxParseHeader(Bytes, FHeader);
        const TPcxHeader& H = FHeader;
        // A window whose end lies before its start has no size; a line too
        // short for its pixels would be read past.
        if (H.Manufacturer != PcxManufacturer || H.BitsPerPixel > 8 || H.Encoding > 1 || H.XMax < H.XMin ||
            H.YMax < H.YMin || H.Planes == 0)
            return Abort();
        FWidth = int32_t(H.XMax) - H.XMin + 1;
        FHeight = int32_t(H.YMax) - H.YMin + 1;
        if (int64_t(H.BytesPerLine) * 8 < int64_t(FWidth) * H.BitsPerPixel)
            return Abort();
        FLayout = LayoutOf(H);

        FParams.SetImageCount(1);
        if (H.HRes == 0 || H.VRes == 0) {
            FParams.SetDpiX(DefaultDpiX);
            FParams.SetDpiY(DefaultDpiY);
        } else {
            FParams.SetDpiX(H.HRes);
            FParams.SetDpiY(H.VRes);
        }
        if (FLayout == TLayout::Palette256 && DataSize >= PcxHeaderSize + PcxEndPaletteSize) {
            uint8_t Table[PcxEndPaletteSize];
            if (!IESeekChecked(FStream, Start + DataSize - PcxEndPaletteSize) ||
                !IEReadChecked(FStream, Table, PcxEndPaletteSize) || !IESeekChecked(FStream, Start + PcxHeaderSize))
                return Abort();
            for (int32_t i = 0; i < 256; ++i)
                FPalette[i] = TRGB{Table[3 * i + 2], Table[3 * i + 1], Table[3 * i]};
        }
        FillParams();
        if (ParamsOnly)
            return;
        if (FLayout == TLayout::Unsupported)
            return Abort();
        ReadPixels(DataSize - PcxHeaderSize);
    }

    void Abort() { IEProgressAbort(FProgress); }

private:
    void FillParams()
    {
        const TPcxHeader& H = FHeader;
        FParams.BitsPerSample = H.BitsPerPixel;
        FParams.SamplesPerPixel = H.Planes;
        FParams.Width = FParams.OriginalWidth = FWidth;
        FParams.Height = FParams.OriginalHeight = FHeight;
        FParams.PcxVersion = H.Version;
        FParams.PcxCompression = H.Encoding;
        if (FLayout == TLayout::Palette256) {
            std::copy(FPalette, FPalette + 256, FParams.AllocColorMap(256));
        } else if (FLayout == TLayout::Indexed) {
            // Bits spread over planes make one index of that many bits.
            const int32_t IndexBits = H.BitsPerPixel * H.Planes;
            if (H.Planes > 1) {
                FParams.BitsPerSample = IndexBits;
                FParams.SamplesPerPixel = 1;
            }
            TRGB* Map = FParams.AllocColorMap(1 << IndexBits);
            for (int32_t i = 0; i < (1 << IndexBits); ++i)
                Map[i] = HeaderColor(H, i);
        } else {
            FParams.FreeColorMap();
        }
    }

    // One bit in one plane whose two colours are black and white (or say
    // nothing: both the same, as old files leave them) stays bilevel; two
    // other colours are colours.
    TIEPixelFormat ChoosePixelFormat()
    {
        if (FLayout == TLayout::Indexed && FHeader.BitsPerPixel == 1 && FHeader.Planes == 1) {
            const TRGB C0 = HeaderColor(FHeader, 0), C1 = HeaderColor(FHeader, 1);
            if (SameColor(C0, C1) || (IsBlack(C0) && IsWhite(C1))) {
                FLayout = TLayout::Bilevel;
            } else if (IsWhite(C0) && IsBlack(C1)) {
                FLayout = TLayout::Bilevel;
                FInvertBits = true;
            }
        }
        return FLayout == TLayout::Bilevel ? ie1g : ie24RGB;
    }

    void ReadPixels(int64_t DataBytes)
    {
        const TIEPixelFormat Format = ChoosePixelFormat();
        const int64_t LineBytes = int64_t(FHeader.BytesPerLine) * FHeader.Planes;
        const int64_t Possible = FHeader.Encoding == 1 ? DataBytes * CodedBytesPerDataByte : DataBytes;
        const int64_t BitmapBytes = IECheckedImageBytes(FWidth, FHeight, Format == ie1g ? 1 : 24, INT64_MAX);
        if (BitmapBytes < 0 || (BitmapBytes > AlwaysAllowedBitmapBytes && LineBytes > Possible / FHeight))
            return Abort();
        if (!IEAllocateChecked(FBitmap, FWidth, FHeight, Format, FProgress))
            return;
        TIEBitmap* Alpha = FLayout == TLayout::Rgba ? FBitmap->GetAlphaChannel() : nullptr;
        if (Alpha && (Alpha->GetWidth() != FWidth || Alpha->GetHeight() != FHeight))
            return Abort();

        // The data are read as they are decoded: a picture's lines never
        // stand in memory twice.
        const int64_t DataStart = FStream->GetPosition();
        TPcxLineDecoder Decoder(FStream, DataBytes, FHeader.Encoding == 1);
        std::vector<uint8_t> Line(size_t(LineBytes) + 8, 0);

        IEProgressBegin(FProgress, FHeight);
        int32_t LastPercent = -1;
        for (int32_t Row = 0; Row < FHeight; ++Row) {
            const int32_t Percent = Trunc(Row * FProgress.PerUnit);
            if (Percent != LastPercent)
                IEProgressReport(FProgress, Percent);
            LastPercent = Percent;
            if (IEProgressAborting(FProgress))
                return;
            const bool Whole = Decoder.Fill(Line.data(), LineBytes);
            // A line the data ended in keeps what arrived; the rows below
            // stay as allocated, zero.
            StoreRow(Row, Line.data(), Alpha);
            if (!Whole)
                return Abort();
        }
        // Behind the picture, whatever its lines needed.
        IESeekChecked(FStream, DataStart + DataBytes);
    }

    void StoreRow(int32_t Row, const uint8_t* Line, TIEBitmap* Alpha)
    {
        const int64_t Bpl = FHeader.BytesPerLine;
        uint8_t* Out = FBitmap->GetScanline(Row);
        switch (FLayout) {
        case TLayout::Bilevel: {
            const int32_t Used = (FWidth + 7) / 8;
            for (int32_t i = 0; i < Used; ++i)
                Out[i] = FInvertBits ? uint8_t(~Line[i]) : Line[i];
            // Bits past the picture's right edge are not pixels.
            if (FWidth % 8)
                Out[Used - 1] &= uint8_t(0xFF << (8 - FWidth % 8));
            break;
        }
        case TLayout::Palette256:
            for (int32_t x = 0; x < FWidth; ++x) {
                const TRGB C = FPalette[Line[x]];
                Out[3 * x] = C.b;
                Out[3 * x + 1] = C.g;
                Out[3 * x + 2] = C.r;
            }
            break;
        case TLayout::Rgb:
        case TLayout::Rgba: {
            const uint8_t* __restrict R = Line;
            const uint8_t* __restrict G = Line + Bpl;
            const uint8_t* __restrict B = Line + 2 * Bpl;
            uint8_t* __restrict Pixel = Out;
            for (int32_t x = 0; x < FWidth; ++x, Pixel += 3) {
                Pixel[0] = B[x];
                Pixel[1] = G[x];
                Pixel[2] = R[x];
            }
            if (Alpha)
                std::memcpy(Alpha->GetScanline(Row), Line + 3 * Bpl, size_t(FWidth));
            break;
        }
        case TLayout::Indexed: {
            const int32_t Bits = FHeader.BitsPerPixel;
            const uint8_t Mask = uint8_t((1 << Bits) - 1);
            for (int32_t x = 0; x < FWidth; ++x) {
                const int64_t Bit = int64_t(x) * Bits;
                const int32_t Shift = 8 - Bits - int32_t(Bit % 8);
                int32_t Index = 0;
                for (int32_t k = 0; k < FHeader.Planes; ++k)
                    Index |= ((Line[k * Bpl + Bit / 8] >> Shift) & Mask) << (k * Bits);
                const TRGB C = HeaderColor(FHeader, Index);
                Out[3 * x] = C.b;
                Out[3 * x + 1] = C.g;
                Out[3 * x + 2] = C.r;
            }
            break;
        }
        case TLayout::Unsupported:
            break;
        }
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    TPcxHeader FHeader;
    TLayout FLayout = TLayout::Unsupported;
    bool FInvertBits = false;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TRGB FPalette[256]{};
};

}  // namespace

void PcxDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                     TIEProgressRecord& Progress, bool ParamsOnly)
{
    TPcxReader Reader(Stream, Bitmap, Params, Progress);
    try {
        Reader.Run(DataSize, ParamsOnly);
    } catch (const std::exception&) {
        // a stream or storage failure; the program's own goes on
        if (IsProgramFailure(std::current_exception()))
            throw;
        Reader.Abort();
    }
}
