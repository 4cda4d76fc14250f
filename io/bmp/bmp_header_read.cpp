// The header half of the BMP reader: file header, core or info header,
// bit-field masks and colour table, each checked against the stream before
// it is trusted.

#include <algorithm>
#include <cstring>

#include "core/util/untrusted_input.h"
#include "io/bmp/bmp_layout.h"
#include "io/bmp/bmp_read_parts.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

bool Fail(TIEProgressRecord& Progress)
{
    IEProgressAbort(Progress);
    return false;
}

// Dots per inch from pixels per metre; nothing usable gives the default.
int32_t DpiOfPelsPerMeter(int32_t PelsPerMeter, int32_t Default)
{
    const int32_t Dpi = Round(PelsPerMeter / 100.0 * 2.54);
    return Dpi > 0 ? Dpi : Default;
}

// Sets BitsPerSample and SamplesPerPixel of a depth the reader knows.
void SetSampleLayout(TIOParamsVals& Params, int32_t BitCount)
{
    switch (BitCount) {
    case 1: Params.BitsPerSample = 1; Params.SamplesPerPixel = 1; break;
    case 4: Params.BitsPerSample = 4; Params.SamplesPerPixel = 1; break;
    case 8: Params.BitsPerSample = 8; Params.SamplesPerPixel = 1; break;
    case 16: Params.BitsPerSample = 5; Params.SamplesPerPixel = 3; break;
    case 24: Params.BitsPerSample = 8; Params.SamplesPerPixel = 3; break;
    case 32: Params.BitsPerSample = 8; Params.SamplesPerPixel = 4; break;
    default: break;
    }
}

// The masks of 16- and 32-bit pixels: the file's own with bit fields, the
// fixed 5-5-5 and 8-8-8-8 layouts otherwise.
void ChooseMasks(TBmpImage& Image, const TBmpInfoHeader& H, bool MasksRead)
{
    if (Image.Compression == BmpCompressBitFields && MasksRead) {
        Image.Masks[0] = H.RedMask;
        Image.Masks[1] = H.GreenMask;
        Image.Masks[2] = H.BlueMask;
        // A header without an alpha mask leaves the alpha in the fourth byte
        // when no colour uses it.
        if (H.Size >= 56 && H.Size != uint32_t(BmpOs2HeaderSize))
            Image.Masks[3] = H.AlphaMask;
        else if (((H.RedMask | H.GreenMask | H.BlueMask) & 0xFF000000u) == 0)
            Image.Masks[3] = 0xFF000000u;
    } else if (Image.BitCount == 16) {
        Image.Masks[0] = 0x7C00;
        Image.Masks[1] = 0x03E0;
        Image.Masks[2] = 0x001F;
    } else {
        Image.Masks[0] = 0x00FF0000u;
        Image.Masks[1] = 0x0000FF00u;
        Image.Masks[2] = 0x000000FFu;
        Image.Masks[3] = 0xFF000000u;
    }
}

bool ReadCoreHeader(TStream* Stream, TIOParamsVals& Params, TIEProgressRecord& Progress, TBmpImage& Image)
{
    uint8_t Raw[BmpCoreHeaderSize];
    if (!IEReadChecked(Stream, Raw, sizeof Raw))
        return Fail(Progress);
    const TBmpInfoHeader H = BmpParseCoreHeader(Raw);
    Params.BmpVersion = BmpVersionCore;
    Image.Width = H.Width;
    Image.Height = H.Height;
    Image.BitCount = H.BitCount;
    Image.Compression = BmpCompressNone;
    Params.SetDpiX(DefaultDpiX);
    Params.SetDpiY(DefaultDpiY);
    if (H.BitCount <= 8) {
        // The core colour table has 3-byte entries, 2^depth of them.
        const int32_t Count = 1 << H.BitCount;
        TRGB* Map = Params.AllocColorMap(Count);
        if (!IEReadChecked(Stream, Map, int64_t(Count) * 3))
            return Fail(Progress);
        std::copy(Map, Map + std::min(Count, 256), Image.Palette);
        Image.PaletteCount = std::min(Count, 256);
    }
    ChooseMasks(Image, H, false);
    return true;
}

bool ReadInfoHeader(TStream* Stream, uint32_t Size, TIOParamsVals& Params, TIEProgressRecord& Progress,
                    TBmpImage& Image)
{
    // Below 16 bytes no header of the family has its depth.
    if (Size < 16)
        return Fail(Progress);
    const int64_t HeaderStart = Stream->GetPosition();
    uint8_t Raw[BmpHeaderReadSize] = {};
    const int64_t ReadSize = std::min<int64_t>(Size, BmpHeaderReadSize);
    if (!IEReadChecked(Stream, Raw, ReadSize))
        return Fail(Progress);
    if (Size > uint32_t(BmpHeaderReadSize) && !IESeekChecked(Stream, HeaderStart + Size))
        return Fail(Progress);
    const TBmpInfoHeader H = BmpParseInfoHeader(Raw);
    Params.BmpVersion = Size == uint32_t(BmpOs2HeaderSize)    ? BmpVersionOs2
                        : Size == uint32_t(BmpInfoHeaderSize) ? BmpVersionInfo
                                                              : BmpVersionOther;
    // A negative width, and a height whose size cannot be negated, are no
    // picture at all.
    if (H.Width < 0 || H.Height == INT32_MIN)
        return Fail(Progress);
    Image.Width = H.Width;
    Image.TopDown = H.Height < 0;
    Image.Height = H.Height < 0 ? -H.Height : H.Height;
    Image.BitCount = H.BitCount;
    Image.Compression = H.Compression;
    Image.SizeImage = H.SizeImage;
    Params.SetDpiX(DpiOfPelsPerMeter(H.XPelsPerMeter, DefaultDpiX));
    Params.SetDpiY(DpiOfPelsPerMeter(H.YPelsPerMeter, DefaultDpiY));

    // Headers of 40 (and 64) bytes keep the masks right after themselves;
    // the longer ones inside.
    TBmpInfoHeader Masked = H;
    bool MasksRead = (H.RedMask | H.GreenMask | H.BlueMask) != 0;
    if (H.Compression == BmpCompressBitFields && (Size < 52 || Size == uint32_t(BmpOs2HeaderSize))) {
        uint8_t M[12];
        if (!IEReadChecked(Stream, M, sizeof M))
            return Fail(Progress);
        Masked.RedMask = BmpGet32(M);
        Masked.GreenMask = BmpGet32(M + 4);
        Masked.BlueMask = BmpGet32(M + 8);
        MasksRead = true;
    }
    ChooseMasks(Image, Masked, MasksRead);

    uint32_t Count = H.ClrUsed > 256 ? 0 : H.ClrUsed;
    if (Count == 0 && H.BitCount <= 8)
        Count = 1u << H.BitCount;
    if (Count > 0) {
        uint8_t Table[256 * 4];
        if (!IEReadChecked(Stream, Table, int64_t(Count) * 4))
            return Fail(Progress);
        TRGB* Map = Params.AllocColorMap(int32_t(Count));
        for (uint32_t i = 0; i < Count; ++i)
            Map[i] = TRGB{Table[4 * i], Table[4 * i + 1], Table[4 * i + 2]};
        std::copy(Map, Map + Count, Image.Palette);
        Image.PaletteCount = int32_t(Count);
    }
    return true;
}

}  // namespace

bool BmpReadHeaders(TStream* Stream, int64_t DataSize, bool NoFileHeader, TIOParamsVals& Params,
                    TIEProgressRecord& Progress, TBmpImage& Image)
{
    const int64_t Start = Stream->GetPosition();
    TBmpFileHeader File;
    if (Params.IsResource || NoFileHeader) {
        File.Type = BmpSignature;
        File.FileSize = uint32_t(std::clamp<int64_t>(Stream->GetSize(), 0, UINT32_MAX));
    } else {
        uint8_t Raw[BmpFileHeaderSize];
        if (!IEReadChecked(Stream, Raw, sizeof Raw))
            return Fail(Progress);
        File = BmpParseFileHeader(Raw);
    }
    if (File.FileSize > 0 && DataSize <= 0)
        DataSize = File.FileSize;
    if (File.Type != BmpSignature)
        return Fail(Progress);

    uint8_t SizeBytes[4];
    if (!IEReadChecked(Stream, SizeBytes, 4))
        return Fail(Progress);
    Stream->Seek(-4, soFromCurrent);
    const uint32_t HeaderSize = BmpGet32(SizeBytes);
    Params.FreeColorMap();
    const bool Ok = HeaderSize == uint32_t(BmpCoreHeaderSize)
                        ? ReadCoreHeader(Stream, Params, Progress, Image)
                        : ReadInfoHeader(Stream, HeaderSize, Params, Progress, Image);
    if (!Ok)
        return false;

    Params.Width = Image.Width;
    Params.Height = Image.Height;
    Params.OriginalWidth = Image.Width;
    Params.OriginalHeight = Image.Height;
    Params.SetImageCount(1);
    if (Image.Compression == BmpCompressNone || Image.Compression == BmpCompressBitFields)
        Params.BmpCompression = 0;
    else if (Image.Compression == BmpCompressRle8 || Image.Compression == BmpCompressRle4)
        Params.BmpCompression = 1;
    SetSampleLayout(Params, Image.BitCount);

    if (File.PixelOffset > 0 && !IESeekChecked(Stream, Start + int64_t(File.PixelOffset)))
        return Fail(Progress);
    // The run-length data: what the caller or the file header says is left
    // of the bitmap, else the header's image size, else the rest of the
    // stream; never more than the stream holds.
    const int64_t Consumed = Stream->GetPosition() - Start;
    int64_t RleSize = DataSize > 0 ? DataSize - Consumed : 0;
    if (RleSize <= 0 && DataSize <= 0)
        RleSize = int64_t(Image.SizeImage);
    const int64_t Remaining = IEStreamRemaining(Stream);
    if (RleSize <= 0)
        RleSize = Remaining;
    Image.RleSize = std::min(RleSize, Remaining);
    return true;
}
