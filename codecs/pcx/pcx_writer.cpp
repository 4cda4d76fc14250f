// The PCX writer. The depth is decided from the parameters before anything
// is written, and the picture converted to what that depth can hold, so the
// file always reads back as the picture that was meant.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "codecs/pcx/pcx_layout.h"
#include "codecs/pcx/pcxfilter.h"
#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/quantizer.h"
#include "core/streams/iestreams.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

// 1, 4, 8 (one plane with the palette at the end) or 24 (three planes).
int32_t DepthOf(TIOParamsVals& Params)
{
    if (Params.SamplesPerPixel > 3)
        Params.SamplesPerPixel = 3;
    if (Params.BitsPerSample == 1)
        return 1;
    const int32_t Bits = Params.BitsPerSample * Params.SamplesPerPixel;
    if (Bits <= 0)
        return 24;
    return Bits <= 4 ? 4 : Bits <= 8 ? 8 : 24;
}

uint16_t Fit16(int32_t Value) { return uint16_t(std::clamp(Value, 0, 0xFFFF)); }

class TPcxWriter {
public:
    TPcxWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress)
    {
    }

    void Run()
    {
        FDepth = DepthOf(FParams);
        if (FBitmap == nullptr || FBitmap->IsEmpty())
            return Abort();
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        const int64_t Used = FDepth == 1 ? (int64_t(FWidth) + 7) / 8 : FDepth == 4 ? (int64_t(FWidth) + 1) / 2
                                                                                  : FWidth;
        const int64_t Bpl = (Used + 1) / 2 * 2;
        // The window and the line length are 16-bit fields.
        if (FWidth > 0x10000 || FHeight > 0x10000 || Bpl > 0xFFFF)
            return Abort();
        FUsed = int32_t(Used);
        FBpl = int32_t(Bpl);
        FCoded = FParams.PcxCompression != 0;

        TPcxHeader H;
        H.Version = FParams.PcxVersion;
        H.Encoding = FCoded ? 1 : 0;
        H.BitsPerPixel = uint8_t(FDepth == 24 ? 8 : FDepth);
        H.Planes = FDepth == 24 ? 3 : 1;
        H.XMax = uint16_t(FWidth - 1);
        H.YMax = uint16_t(FHeight - 1);
        H.HRes = Fit16(FParams.DpiX());
        H.VRes = Fit16(FParams.DpiY());
        H.BytesPerLine = uint16_t(FBpl);
        H.PaletteInfo = FDepth == 24 ? 0 : 1;
        if (!PrepareSource(H))
            return;
        TAccessModeScope ReadOnly(FSource, ieaRead);
        PcxStoreHeader(H, Room(PcxHeaderSize));
        FOutUsed += PcxHeaderSize;

        IEProgressBegin(FProgress, FHeight);
        for (int32_t Row = 0; Row < FHeight; ++Row) {
            IEProgressReport(FProgress, Trunc(Row * FProgress.PerUnit));
            if (Aborting())
                return;
            WriteRow(FSource->GetScanline(Row));
            if (FOutUsed >= FlushSize)
                Flush();
        }
        if (FDepth == 8 && !Aborting()) {
            uint8_t* Table = Room(1 + PcxEndPaletteSize);
            Table[0] = PcxPaletteMarker;
            for (int32_t i = 0; i < 256; ++i) {
                Table[1 + 3 * i] = FPalette[i].r;
                Table[2 + 3 * i] = FPalette[i].g;
                Table[3 + 3 * i] = FPalette[i].b;
            }
            FOutUsed += 1 + PcxEndPaletteSize;
        }
        if (!Aborting())
            Flush();
    }

    void Abort()
    {
        FFailed = true;
        IEProgressAbort(FProgress);
    }

private:
    bool Aborting() const { return FFailed || IEProgressAborting(FProgress); }

    // The coded rows gather in FOut and go to the stream in large writes.
    static constexpr size_t FlushSize = size_t(1) << 16;

    // Room for Count more bytes at the end of FOut.
    uint8_t* Room(size_t Count)
    {
        if (FOut.size() < FOutUsed + Count)
            FOut.resize(FOutUsed + Count);
        return FOut.data() + FOutUsed;
    }

    void Flush()
    {
        if (FFailed || FOutUsed == 0)
            return;
        StreamWriteFlagged(FStream, FFailed, FOut.data(), int64_t(FOutUsed));
        FOutUsed = 0;
        if (FFailed)
            IEProgressAbort(FProgress);
    }

    // A copy of the picture in Format, or the picture itself when it is in
    // that format already.
    TIEBitmap* SourceIn(TIEPixelFormat Format)
    {
        if (FBitmap->GetPixelFormat() == Format)
            return FBitmap;
        FCopy = std::make_unique<TIEBitmap>();
        if (!FCopy->Allocate(FWidth, FHeight, Format))
            return nullptr;
        FCopy->ConvertPixelFormat(FBitmap);
        return FCopy.get();
    }

    static void PutHeaderColor(TPcxHeader& H, int32_t Index, TRGB C)
    {
        H.Palette[3 * Index] = C.r;
        H.Palette[3 * Index + 1] = C.g;
        H.Palette[3 * Index + 2] = C.b;
    }

    // The rows to write from and the palettes, by depth.
    bool PrepareSource(TPcxHeader& H)
    {
        if (FDepth == 1) {
            // Two colours of any picture keep their colours, the darker as
            // bit 0; anything else becomes black and white.
            TRGB Dark{0, 0, 0}, Light{255, 255, 255};
            if (FBitmap->GetPixelFormat() == ie1g) {
                FSource = FBitmap;
            } else if ((FCopy = FindTwoColors(FBitmap, Dark, Light))) {
                FSource = FCopy.get();
            } else {
                Dark = TRGB{0, 0, 0};
                Light = TRGB{255, 255, 255};
                FSource = SourceIn(ie1g);
            }
            PutHeaderColor(H, 0, Dark);
            PutHeaderColor(H, 1, Light);
        } else {
            FSource = SourceIn(ie24RGB);
        }
        if (FSource == nullptr) {
            Abort();
            return false;
        }
        if (FDepth == 4 || FDepth == 8) {
            const int32_t Colors = FDepth == 4 ? 16 : 256;
            FQuantizer = std::make_unique<TIEQuantizer>(FSource, FPalette, Colors);
            if (FDepth == 4)
                for (int32_t i = 0; i < 16; ++i)
                    PutHeaderColor(H, i, FPalette[i]);
        }
        FLine.assign(size_t(FBpl) * 3, 0);
        return true;
    }

    uint8_t IndexOf(const uint8_t* Pixel, int32_t Colors)
    {
        const TRGB C{Pixel[0], Pixel[1], Pixel[2]};
        // Neighbours are often the same colour: the lookup is kept for them.
        if (!FHaveLast || !(C == FLastColor)) {
            FLastColor = C;
            FLastIndex = uint8_t(std::clamp(FQuantizer->ColorIndex(C), 0, Colors - 1));
            FHaveLast = true;
        }
        return FLastIndex;
    }

    // One plane's line, already padded with zeros to the line length: its
    // used bytes, coded with a 0 after an odd count so that every coded
    // line decodes to an even length, or the whole padded line as it is.
    void PutPlane(const uint8_t* Line)
    {
        uint8_t* Out = Room(size_t(2) * size_t(FBpl));
        if (!FCoded) {
            std::memcpy(Out, Line, size_t(FBpl));
            FOutUsed += size_t(FBpl);
            return;
        }
        uint8_t* End = PcxEncodeLineAt(Line, FUsed, Out);
        if (FUsed % 2)
            *End++ = 0;
        FOutUsed += size_t(End - Out);
    }

    void WriteRow(const uint8_t* Pixels)
    {
        uint8_t* Line = FLine.data();
        switch (FDepth) {
        case 1:
            std::memcpy(Line, Pixels, size_t(FUsed));
            if (FWidth % 8)
                Line[FUsed - 1] &= uint8_t(0xFF << (8 - FWidth % 8));
            PutPlane(Line);
            break;
        case 4:
            std::memset(Line, 0, size_t(FUsed));
            for (int32_t x = 0; x < FWidth; ++x) {
                const uint8_t I = IndexOf(Pixels + 3 * x, 16);
                Line[x / 2] |= (x & 1) ? I : uint8_t(I << 4);
            }
            PutPlane(Line);
            break;
        case 8:
            for (int32_t x = 0; x < FWidth; ++x)
                Line[x] = IndexOf(Pixels + 3 * x, 256);
            PutPlane(Line);
            break;
        default: {
            // Planes red, green, blue; pixels are stored blue first. The
            // whole row is split before any plane is coded.
            uint8_t* R = Line;
            uint8_t* G = Line + FBpl;
            uint8_t* B = Line + 2 * int64_t(FBpl);
            for (int32_t x = 0; x < FWidth; ++x) {
                const uint8_t* P = Pixels + 3 * x;
                B[x] = P[0];
                G[x] = P[1];
                R[x] = P[2];
            }
            PutPlane(R);
            PutPlane(G);
            PutPlane(B);
            break;
        }
        }
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    std::unique_ptr<TIEBitmap> FCopy;
    TIEBitmap* FSource = nullptr;
    std::unique_ptr<TIEQuantizer> FQuantizer;
    TRGB FPalette[256]{};
    std::vector<uint8_t> FLine;  // the planes' lines, zero past the used bytes
    std::vector<uint8_t> FOut;
    size_t FOutUsed = 0;
    TRGB FLastColor{};
    uint8_t FLastIndex = 0;
    bool FHaveLast = false;
    int32_t FDepth = 24;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FUsed = 0;
    int32_t FBpl = 0;
    bool FCoded = true;
    bool FFailed = false;
};

}  // namespace

void PcxEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    TPcxWriter Writer(Stream, Bitmap, Params, Progress);
    try {
        Writer.Run();
    } catch (const std::exception&) {
        // a stream or storage failure: the picture is not complete
        Writer.Abort();
    }
}
