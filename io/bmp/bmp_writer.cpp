// The BMP writer. The headers go out first with the sizes unknown and are
// written again once the pixel data stand, so that an aborted save leaves
// headers that no reader takes for a finished file.

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/quantizer.h"
#include "core/streams/iestreams.h"
#include "io/bmp/bmp_layout.h"
#include "io/bmp/bmp_rle.h"
#include "io/bmp/bmpfilt.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

// A copy of Source in Format (alpha along), or nullptr when it cannot be had.
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap* Source, TIEPixelFormat Format)
{
    auto Copy = std::make_unique<TIEBitmap>();
    Copy->BilevelMode = Source->BilevelMode;
    if (!Copy->Allocate(Source->GetWidth(), Source->GetHeight(), Format))
        return nullptr;
    Copy->ConvertPixelFormat(Source);
    return Copy;
}

// True when every index of an ie8p bitmap is below Limit.
bool IndicesBelow(TIEBitmap* Bitmap, int32_t Limit)
{
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    const int32_t W = Bitmap->GetWidth();
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y) {
        const uint8_t* Row = Bitmap->GetScanline(y);
        if (std::any_of(Row, Row + W, [Limit](uint8_t I) { return I >= Limit; }))
            return false;
    }
    return true;
}

int32_t ColorsImportant(int32_t Depth)
{
    switch (Depth) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    case 24: return 16777216;
    default: return 1;
    }
}

class TBmpWriter {
public:
    TBmpWriter(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
               bool SaveAlpha)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress), FSaveAlpha(SaveAlpha)
    {
    }

    void Run()
    {
        if (FBitmap == nullptr || FBitmap->IsEmpty())
            return Abort();
        FWidth = FBitmap->GetWidth();
        FHeight = FBitmap->GetHeight();
        if (FParams.BitsPerSample == 1 || FParams.BitsPerSample == 4)
            FDepth = FParams.BitsPerSample;
        else if (FParams.SamplesPerPixel == 1)
            FDepth = 8;
        else
            FDepth = FBitmap->HasAlphaChannel() ? 32 : 24;
        FCore = FParams.BmpVersion == BmpVersionCore;
        // The core header holds 16-bit sizes: a larger picture cannot be
        // written into it without corrupting the file.
        if (FCore && (FWidth > 0xFFFF || FHeight > 0xFFFF))
            return Abort();
        FRle = !FCore && FParams.BmpCompression == 1 && (FDepth == 4 || FDepth == 8);

        FStart = FStream->GetPosition();
        WriteHeaders();
        if (Aborting())
            return;
        IEProgressBegin(FProgress, FHeight);
        if (FDepth == 4 || FDepth == 8)
            WriteIndexed();
        else if (FDepth == 1)
            WriteBilevel();
        else
            WriteTrueColor();
        if (Aborting())
            return;
        // Complete the headers now that the sizes are known.
        const int64_t End = FStream->GetPosition();
        FFile.FileSize = uint32_t(End - FStart);
        FFile.PixelOffset = uint32_t(FPixelStart - FStart);
        if (FCore) {
            BmpStoreCoreHeader(uint16_t(FWidth), uint16_t(FHeight), uint16_t(FDepth), FHeader.data());
        } else {
            FInfo.BitCount = uint16_t(FDepth);
            FInfo.SizeImage = uint32_t(End - FPixelStart);
            BmpStoreInfoHeader(FInfo, FHeader.data());
        }
        FStream->Seek(FStart, soFromBeginning);
        WriteHeaders();
        FStream->Seek(End, soFromBeginning);
    }

private:
    bool Aborting() const { return FFailed || IEProgressAborting(FProgress); }

    void Abort()
    {
        FFailed = true;
        IEProgressAbort(FProgress);
    }

    void Write(const void* Data, int64_t Count)
    {
        if (FFailed)
            return;
        StreamWriteFlagged(FStream, FFailed, Data, Count);
        if (FFailed)
            IEProgressAbort(FProgress);
    }

    // The file header and the core or info header, as they stand.
    void WriteHeaders()
    {
        if (FHeader.empty()) {
            FFile.Type = BmpSignature;
            if (FCore) {
                FHeader.assign(BmpCoreHeaderSize, 0);
                BmpStoreCoreHeader(uint16_t(FWidth), uint16_t(FHeight), 0, FHeader.data());
            } else {
                FHeader.assign(FParams.BmpVersion == BmpVersionOs2 ? BmpOs2HeaderSize : BmpInfoHeaderSize, 0);
                FInfo.Size = uint32_t(FHeader.size());
                FInfo.Width = FWidth;
                FInfo.Height = FHeight;
                FInfo.Compression = !FRle ? BmpCompressNone : FDepth == 4 ? BmpCompressRle4 : BmpCompressRle8;
                FInfo.XPelsPerMeter = Round(FParams.DpiX() / 2.54 * 100);
                FInfo.YPelsPerMeter = Round(FParams.DpiY() / 2.54 * 100);
                FInfo.ClrUsed = FDepth <= 8 ? 1u << FDepth : 0;
                FInfo.ClrImportant = uint32_t(ColorsImportant(FDepth));
                BmpStoreInfoHeader(FInfo, FHeader.data());
            }
        }
        uint8_t File[BmpFileHeaderSize];
        BmpStoreFileHeader(FFile, File);
        Write(File, sizeof File);
        Write(FHeader.data(), int64_t(FHeader.size()));
    }

    // The colour table from ColorMap: 4-byte entries, 3-byte after a core
    // header.
    void BmpWritePalette()
    {
        std::vector<uint8_t> Table;
        for (int32_t i = 0; i < FParams.ColorMapCount; ++i) {
            const TRGB C = FParams.ColorMap[i];
            Table.insert(Table.end(), {C.b, C.g, C.r});
            if (!FCore)
                Table.push_back(0);
        }
        Write(Table.data(), int64_t(Table.size()));
        FPixelStart = FStream->GetPosition();
    }

    // Progress before the row (bitmap row Row, written bottom first).
    // False when the save is to stop.
    bool BeforeRow(int32_t Row, bool OnlyOnChange)
    {
        const int32_t Percent = Trunc(double(FHeight - 1 - Row) * FProgress.PerUnit);
        if (!OnlyOnChange || Percent != FLastPercent)
            IEProgressReport(FProgress, Percent);
        FLastPercent = Percent;
        return !Aborting();
    }

    // Gives the source to read rows from: Bitmap itself or a copy in
    // Format; false (aborting) when the copy cannot be had.
    TIEBitmap* SourceIn(TIEPixelFormat Format)
    {
        if (FBitmap->GetPixelFormat() == Format)
            return FBitmap;
        FCopy = ConvertedCopy(FBitmap, Format);
        if (!FCopy)
            Abort();
        return FCopy.get();
    }

    void WriteIndexed()
    {
        const int32_t Colors = 1 << FDepth;
        // Indices are taken from an ie8p bitmap as they are, so they must fit
        // the depth; anything else goes through the quantizer in colour.
        const bool UseIndices =
            FBitmap->GetPixelFormat() == ie8p && (FDepth == 8 || IndicesBelow(FBitmap, Colors));
        TIEBitmap* Src = UseIndices ? FBitmap : SourceIn(ie24RGB);
        if (!Src)
            return;
        TAccessModeScope ReadOnly(Src, ieaRead);
        TRGB* Map = FParams.AllocColorMap(Colors);
        TIEQuantizer Quantizer(Src, Map, Colors);
        BmpWritePalette();

        std::vector<uint8_t> Indices(size_t(FWidth), 0);
        std::vector<uint8_t> Out(size_t(std::max<int64_t>(BmpRowBytes(FWidth, FDepth), BmpRleRowBound(FWidth))), 0);
        const int64_t RowBytes = BmpRowBytes(FWidth, FDepth);
        for (int32_t Row = FHeight - 1; Row >= 0; --Row) {
            if (!BeforeRow(Row, false))
                return;
            const uint8_t* Line = Src->GetScanline(Row);
            if (UseIndices) {
                std::copy(Line, Line + FWidth, Indices.begin());
            } else {
                const TRGB* Pixels = reinterpret_cast<const TRGB*>(Line);
                for (int32_t x = 0; x < FWidth; ++x)
                    Indices[x] = uint8_t(std::clamp(Quantizer.ColorIndex(Pixels[x]), 0, Colors - 1));
            }
            if (FRle) {
                const int32_t N = FDepth == 8 ? BmpRle8EncodeRow(Indices.data(), FWidth, Out.data())
                                              : BmpRle4EncodeRow(Indices.data(), FWidth, Out.data());
                Write(Out.data(), N);
                continue;
            }
            std::fill(Out.begin(), Out.end(), 0);
            if (FDepth == 8)
                std::copy(Indices.begin(), Indices.end(), Out.begin());
            else
                for (int32_t x = 0; x < FWidth; ++x)
                    Out[x / 2] |= uint8_t((x & 1) ? Indices[x] : Indices[x] << 4);
            Write(Out.data(), RowBytes);
        }
        if (FRle) {
            const uint8_t EndOfBitmap[2] = {0, 1};
            Write(EndOfBitmap, 2);
        }
    }

    void WriteBilevel()
    {
        TRGB* Map = FParams.AllocColorMap(2);
        Map[0] = TRGB{0, 0, 0};
        Map[1] = TRGB{255, 255, 255};
        TIEBitmap* Src = FBitmap;
        if (FBitmap->GetPixelFormat() != ie1g) {
            // Two colours keep their own colour table, darker first; more
            // colours become black and white.
            TRGB Dark{}, Light{};
            FCopy = FindTwoColors(FBitmap, Dark, Light);
            if (FCopy) {
                Map[0] = Dark;
                Map[1] = Light;
                Src = FCopy.get();
            } else {
                Src = SourceIn(ie1g);
            }
        }
        if (!Src)
            return;
        TAccessModeScope ReadOnly(Src, ieaRead);
        BmpWritePalette();
        WriteRowsAsStored(Src, (FWidth + 7) / 8, true);
    }

    void WriteTrueColor()
    {
        TIEBitmap* Src = SourceIn(ie24RGB);
        if (!Src)
            return;
        TAccessModeScope ReadOnly(Src, ieaRead);
        FPixelStart = FStream->GetPosition();
        if (FDepth == 24)
            return WriteRowsAsStored(Src, int64_t(FWidth) * 3, false);

        // Alpha from the caller's bitmap (a converted copy has the same).
        TIEBitmap* Alpha = FSaveAlpha && FBitmap->HasAlphaChannel() ? FBitmap->GetAlphaChannel() : nullptr;
        std::vector<uint8_t> Out(size_t(FWidth) * 4);
        for (int32_t Row = FHeight - 1; Row >= 0; --Row) {
            if (!BeforeRow(Row, false))
                return;
            const uint8_t* A = Alpha ? Alpha->GetScanline(Row) : nullptr;
            const TRGB* Pixels = reinterpret_cast<const TRGB*>(Src->GetScanline(Row));
            for (int32_t x = 0; x < FWidth; ++x) {
                Out[4 * x] = Pixels[x].b;
                Out[4 * x + 1] = Pixels[x].g;
                Out[4 * x + 2] = Pixels[x].r;
                Out[4 * x + 3] = A ? A[x] : 255;
            }
            Write(Out.data(), int64_t(Out.size()));
        }
    }

    // Rows whose bitmap bytes are the file's bytes: Used bytes, then zero
    // padding to the file's row length.
    void WriteRowsAsStored(TIEBitmap* Src, int64_t Used, bool ReportOnChange)
    {
        const int64_t RowBytes = BmpRowBytes(FWidth, FDepth);
        std::vector<uint8_t> Out(size_t(RowBytes), 0);
        for (int32_t Row = FHeight - 1; Row >= 0; --Row) {
            if (!BeforeRow(Row, ReportOnChange))
                return;
            const uint8_t* Line = Src->GetScanline(Row);
            std::copy(Line, Line + Used, Out.begin());
            Write(Out.data(), RowBytes);
        }
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FSaveAlpha;
    std::unique_ptr<TIEBitmap> FCopy;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FDepth = 24;
    bool FCore = false;
    bool FRle = false;
    bool FFailed = false;
    int32_t FLastPercent = -1;
    int64_t FStart = 0;
    int64_t FPixelStart = 0;
    TBmpFileHeader FFile;
    TBmpInfoHeader FInfo;
    std::vector<uint8_t> FHeader;
};

}  // namespace

void BmpEncodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool SaveAlpha)
{
    try {
        TBmpWriter Writer(Stream, Bitmap, Params, Progress, SaveAlpha);
        Writer.Run();
    } catch (const std::exception&) {
        // a stream or storage failure: the file is not complete
        IEProgressAbort(Progress);
    }
}
