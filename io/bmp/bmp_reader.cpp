// The BMP reader: headers first (bmp_header_read.cpp), then the pixel data,
// uncompressed row by row or run-length coded as one block. Nothing is
// allocated before the stream is known to hold the data it is for.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/util/untrusted_input.h"
#include "io/bmp/bmp_layout.h"
#include "io/bmp/bmp_read_parts.h"
#include "io/bmp/bmp_rle.h"
#include "io/bmp/bmpfilt.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"

namespace {

// Run-length data can leave pixels unwritten (end of line, delta, end of
// bitmap), so a few bytes may legally describe a large picture. Real files
// write every row; a picture far larger than its data could paint is taken
// for a hostile header rather than allocated.
constexpr int64_t RleMaxPixelsPerByte = 65536;

// The depth and compression pairs whose pixels the reader decodes.
bool Decodable(int32_t BitCount, uint32_t Compression)
{
    switch (BitCount) {
    case 1:
    case 24: return Compression == BmpCompressNone;
    case 4: return Compression == BmpCompressNone || Compression == BmpCompressRle4;
    case 8: return Compression == BmpCompressNone || Compression == BmpCompressRle8;
    case 16:
    case 32: return Compression == BmpCompressNone || Compression == BmpCompressBitFields;
    default: return false;
    }
}

class TBmpPixelReader {
public:
    TBmpPixelReader(TStream* Stream, TIEBitmap* Bitmap, const TBmpImage& Image, TIOParamsVals& Params,
                    TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FImage(Image), FParams(Params), FProgress(Progress)
    {
    }

    // Allocates the bitmap and reads the pixels. False when the data were
    // bad (the abort flag is then set).
    bool Run(std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
    {
        const bool Rle = FImage.Compression == BmpCompressRle4 || FImage.Compression == BmpCompressRle8;
        const int64_t RowBytes = BmpRowBytes(FImage.Width, FImage.BitCount);
        // Uncompressed rows must all be there; only the last row's padding
        // may be missing.
        if (!Rle) {
            // Header sizes can multiply past 64 bits: the total comes from
            // the checked helper, which refuses what it cannot compute.
            const int64_t AllRows = IECheckedImageBytes(FImage.Width, FImage.Height, FImage.BitCount, INT64_MAX);
            const int64_t LastRowData = (int64_t(FImage.Width) * FImage.BitCount + 7) / 8;
            if (AllRows < 0 || !IEStreamHolds(FStream, AllRows - RowBytes + LastRowData))
                return Abort();
        } else if (int64_t(FImage.Width) * FImage.Height > (FImage.RleSize + 1) * RleMaxPixelsPerByte) {
            return Abort();
        }
        const bool Native = FParams.NativePixelFormat && (FImage.BitCount == 4 || FImage.BitCount == 8);
        const TIEPixelFormat Format = FImage.BitCount == 1 ? ie1g : Native ? ie8p : ie24RGB;
        if (!IEAllocateChecked(FBitmap, FImage.Width, FImage.Height, Format, FProgress))
            return false;
        if (Native) {
            for (int32_t i = 0; i < FImage.PaletteCount; ++i)
                FBitmap->SetPaletteEntry(i, TRGBToPacked(FImage.Palette[i]));
            FBitmap->PaletteUsed = FImage.BitCount == 4 ? 16 : 256;
        }
        IEProgressBegin(FProgress, FImage.Height);
        FPalette = Native ? nullptr : FImage.Palette;

        if (Rle)
            return ReadRle();
        const bool WantAlpha = FImage.BitCount == 32 && !IgnoreAlpha && FImage.Masks[3] != 0;
        if (WantAlpha) {
            if (!AlphaMask)
                AlphaMask = std::make_unique<TIEMask>();
            if (!IEAllocateMaskChecked(AlphaMask.get(), FImage.Width, FImage.Height, 8, FProgress))
                return false;
            AlphaMask->Fill(255);
            FAlpha = AlphaMask.get();
        }
        const bool Ok = ReadRows(RowBytes);
        if (FAlpha && (FAllAlphaZero || FAllAlphaOpaque))
            AlphaMask.reset();  // the fourth bytes carry no transparency
        if (FImage.BitCount == 1 && FParams.ColorMapCount == 2 && FParams.ColorMap[0] == TRGB{255, 255, 255} &&
            FParams.ColorMap[1] == TRGB{0, 0, 0})
            InvertBitmapRows(FBitmap);  // so that a set bit is white
        return Ok;
    }

private:
    bool Abort()
    {
        IEProgressAbort(FProgress);
        return false;
    }

    // Bitmap row of the file row i (file rows count down from Height - 1).
    int32_t TargetRow(int32_t i) const { return FImage.TopDown ? FImage.Height - 1 - i : i; }

    bool ReadRows(int64_t RowBytes)
    {
        std::vector<uint8_t> Row(size_t(RowBytes), 0);
        std::vector<uint8_t> AlphaRow(FAlpha ? size_t(FImage.Width) : 0);
        const TBmpChannel Channels[4] = {TBmpChannel(FImage.Masks[0]), TBmpChannel(FImage.Masks[1]),
                                         TBmpChannel(FImage.Masks[2]), TBmpChannel(FImage.Masks[3])};
        const int32_t H = FImage.Height, W = FImage.Width;
        int32_t LastPercent = -1;
        for (int32_t i = H - 1; i >= 0; --i) {
            const int32_t Percent = Trunc(double(H - 1 - i) * FProgress.PerUnit);
            if (Percent != LastPercent) {
                IEProgressReport(FProgress, Percent);
                LastPercent = Percent;
            }
            if (IEProgressAborting(FProgress))
                return false;
            // The last row's padding may be missing from the file.
            const int64_t Got = FStream->Read(Row.data(), RowBytes);
            if (Got < (int64_t(W) * FImage.BitCount + 7) / 8 || (Got < RowBytes && i > 0))
                return Abort();
            uint8_t* Dst = FBitmap->GetScanline(TargetRow(i));
            switch (FImage.BitCount) {
            case 1: std::copy(Row.begin(), Row.begin() + (W + 7) / 8, Dst); break;
            case 4: BmpUnpack4(Row.data(), Dst, W, FPalette); break;
            case 8: BmpUnpack8(Row.data(), Dst, W, FPalette); break;
            case 16: BmpUnpack16(Row.data(), reinterpret_cast<TRGB*>(Dst), W, Channels); break;
            case 24: std::copy(Row.begin(), Row.begin() + int64_t(W) * 3, Dst); break;
            case 32:
                BmpUnpack32(Row.data(), reinterpret_cast<TRGB*>(Dst), W, Channels,
                            FAlpha ? AlphaRow.data() : nullptr);
                if (FAlpha)
                    StoreAlpha(AlphaRow, TargetRow(i));
                break;
            default: break;
            }
        }
        return true;
    }

    void StoreAlpha(const std::vector<uint8_t>& AlphaRow, int32_t Y)
    {
        uint8_t* Dst = FAlpha->GetScanline(Y);
        for (size_t x = 0; x < AlphaRow.size(); ++x) {
            FAllAlphaZero = FAllAlphaZero && AlphaRow[x] == 0;
            FAllAlphaOpaque = FAllAlphaOpaque && AlphaRow[x] == 255;
            Dst[x] = AlphaRow[x];
        }
    }

    bool ReadRle()
    {
        std::vector<uint8_t> Block;
        // A short block still decodes as far as it goes; the decoder tells
        // whether the rows were all there.
        IEReadBlockChecked(FStream, FImage.RleSize, Block);
        if (FImage.Compression == BmpCompressRle8)
            return BmpRle8Decode(Block.data(), int64_t(Block.size()), FBitmap, FPalette, FImage.TopDown, FProgress);
        return BmpRle4Decode(Block.data(), int64_t(Block.size()), FBitmap, FPalette, FImage.TopDown, FProgress);
    }

    TStream* FStream;
    TIEBitmap* FBitmap;
    const TBmpImage& FImage;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    const TRGB* FPalette = nullptr;
    TIEMask* FAlpha = nullptr;
    bool FAllAlphaZero = true;
    bool FAllAlphaOpaque = true;
};

}  // namespace

void BmpDecodeStream(TStream* Stream, TIEBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                     TIEProgressRecord& Progress, bool ParamsOnly, bool NoFileHeader,
                     std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha)
{
    try {
        auto Image = std::make_unique<TBmpImage>();
        if (!BmpReadHeaders(Stream, DataSize, NoFileHeader, Params, Progress, *Image))
            return;
        if (ParamsOnly)
            return;
        // An empty picture is no error: no pixels are read, and the bitmap
        // holds the picture of no pixels rather than the one before.
        if (Image->Width == 0 || Image->Height == 0) {
            if (Bitmap != nullptr)
                Bitmap->FreeImage(true);
            return;
        }
        if (Bitmap == nullptr) {
            IEProgressAbort(Progress);
            return;
        }
        // Pixels the reader cannot decode are reported, not passed off as a
        // blank picture.
        if (!Decodable(Image->BitCount, Image->Compression)) {
            IEProgressAbort(Progress);
            return;
        }
        TBmpPixelReader Reader(Stream, Bitmap, *Image, Params, Progress);
        Reader.Run(AlphaMask, IgnoreAlpha);
    } catch (const std::exception&) {
        // a stream or storage failure during the read: the data are lost
        IEAbortUnlessProgramFailure(Progress);
    }
}
