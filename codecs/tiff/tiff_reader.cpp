// The TIFF reader: the directory chain, the page's tags, the parameters,
// the pixel format and the alpha mask; the pixels come from the strip and
// tile decoding.

#include <cmath>
#include <cstring>
#include <optional>

#include "codecs/tiff/tiff_layout.h"
#include "codecs/tiff/tiffilt.h"
#include "codecs/tiff/tiff_tags.h"
#include "core/bitmap/alpha_rows.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "core/metadata/ieexif.h"
#include "core/metadata/ieexif_text.h"
#include "core/streams/iestreams.h"
#include "core/util/untrusted_input.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// Largest preview read in ExifThumbnail mode.
constexpr int32_t MaxThumbnailSide = 400;

// A resolution that cannot be meant (zero, negative, not a number, beyond
// any scanner) counts as missing.
double Resolution(const TTiffIfd& Ifd, uint16_t Tag, double Default)
{
    const double Value = Ifd.GetRational(Tag, Default);
    if (!std::isfinite(Value) || Value <= 0.0 || Value > 1.0e6)
        return Default;
    return Value;
}

// A Windows XP text as UTF-8. Windows stores these as little-endian UTF-16
// whatever the byte order of the structure around them, ending in a 0
// character. A count up to 4 is the one character of the value field;
// counts above 0xFFFFF are damage and give an empty text.
std::string WideString(const TTiffIfd& Ifd, uint16_t Tag)
{
    const TTiffEntry* E = Ifd.Find(Tag);
    if (!E || E->Count > 0xFFFFF || E->Count == 0 || E->Count > Ifd.StreamSize)
        return std::string();
    std::vector<uint8_t> Bytes;
    if (E->Count <= 4) {
        Bytes.assign(E->Raw.begin(), E->Raw.begin() + 2);
    } else {
        Bytes.resize(E->Count);
        if (!Ifd.ReadAt(Ifd.U32(E->Raw.data()), Bytes.data(), E->Count))
            return std::string();
    }
    std::vector<uint16_t> Units(Bytes.size() / 2);
    for (size_t i = 0; i < Units.size(); ++i)
        Units[i] = uint16_t(Bytes[2 * i] | Bytes[2 * i + 1] << 8);
    return IEUtf16ToUtf8(Units.data(), Units.size());
}

uint8_t CompressionCode(int32_t Compression, int32_t T4Options)
{
    switch (Compression) {
    case 1: return 0;
    case 2: return 1;
    case 3: return (T4Options & 1) ? 3 : 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    case 8: return 10;
    case 32773: return 8;
    case 32946: return 9;
    default: return 11;
    }
}

// The page's tags into the page description; false when the page is
// refused (BitsPerSample values that differ).
bool ReadPage(const TTiffIfd& Ifd, TTIFFVars& P, bool OneTile)
{
    P.LittleEndian = Ifd.LittleEndian;
    P.TileWidth = int32_t(std::min<int64_t>(Ifd.GetInteger(tagTileWidth, -1), INT32_MAX));
    P.TileLength = int32_t(std::min<int64_t>(Ifd.GetInteger(tagTileLength, -1), INT32_MAX));
    const int64_t W = OneTile ? P.TileWidth : Ifd.GetInteger(tagImageWidth, 0);
    const int64_t H = OneTile ? P.TileLength : Ifd.GetInteger(tagImageLength, 0);
    if (W < 0 || H < 0 || W > INT32_MAX || H > INT32_MAX)
        return false;
    P.ImageWidth = int32_t(W);
    P.ImageLength = int32_t(H);
    P.SamplesPerPixel = int32_t(std::min<int64_t>(Ifd.GetInteger(tagSamplesPerPixel, 1), 0xFFFF));
    const TTiffEntry* Bps = Ifd.Find(tagBitsPerSample);
    if (!Bps) {
        P.BitsPerSample = 1;
    } else {
        P.BitsPerSample = int32_t(Ifd.GetIntegerAt(tagBitsPerSample, 0, 1));
        const uint32_t Count = std::min<uint32_t>(Bps->Count, uint32_t(P.SamplesPerPixel));
        for (uint32_t i = 1; i < Count; ++i)
            if (Ifd.GetIntegerAt(tagBitsPerSample, i, P.BitsPerSample) != P.BitsPerSample)
                return false;
    }
    const int64_t Rps = Ifd.GetInteger(tagRowsPerStrip, H);
    P.RowsPerStrip = int32_t(Rps <= 0 || Rps == 0xFFFFFFFF ? H : std::min<int64_t>(Rps, H));
    P.Photometric = int32_t(Ifd.GetInteger(tagPhotometric, 2));
    P.PlanarConfiguration = int32_t(Ifd.GetInteger(tagPlanarConfiguration, 1));
    P.Orientation = int32_t(Ifd.GetInteger(tagOrientation, 1));
    P.Compression = int32_t(Ifd.GetInteger(tagCompression, 1));
    P.Predictor = int32_t(Ifd.GetInteger(tagPredictor, 1));
    P.T4Options = int32_t(Ifd.GetInteger(tagT4Options, 0));
    P.T6Options = int32_t(Ifd.GetInteger(tagT6Options, 0));
    P.FillOrder = int32_t(Ifd.GetInteger(tagFillOrder, 1));
    if (P.FillOrder != 1 && P.FillOrder != 2)
        P.FillOrder = 1;
    P.Software = Ifd.GetString(tagSoftware);
    for (int i = 0; i < 2; ++i) {
        P.YCbCrSubsampling[size_t(i)] = int32_t(Ifd.GetIntegerAt(tagYCbCrSubsampling, uint32_t(i), 2));
        if (P.YCbCrSubsampling[size_t(i)] == 0)
            P.YCbCrSubsampling[size_t(i)] = 2;
    }
    P.JPEGProc = int32_t(Ifd.GetInteger(tagJpegProc, 0));
    P.JPEGInterchangeFormat = Ifd.GetInteger(tagJpegInterchangeFormat, 0);
    P.JPEGInterchangeFormatLength = Ifd.GetInteger(tagJpegInterchangeFormatLength, 0);
    P.ExtraSample = int32_t(Ifd.GetIntegerAt(tagExtraSamples, 0, 0));
    if (const TTiffEntry* E = Ifd.Find(tagExtraSamples))
        for (uint32_t i = 0; i < std::min<uint32_t>(E->Count, 10); ++i)
            P.ExtraSamples.push_back(int32_t(Ifd.GetIntegerAt(tagExtraSamples, i, 0)));
    Ifd.ReadIntArray(tagStripOffsets, P.StripOffsets);
    Ifd.ReadIntArray(tagStripByteCounts, P.StripByteCounts);
    Ifd.ReadIntArray(tagTileOffsets, P.TileOffsets);
    Ifd.ReadIntArray(tagTileByteCounts, P.TileByteCounts);
    if (const TTiffEntry* E = Ifd.Find(tagJpegTables); E && (E->Type == tiffUndefined || E->Type == tiffByte))
        P.JPEGTables = Ifd.GetBytes(tagJpegTables);
    // A bilevel page that says RGB (or nothing) is a fax page.
    if (P.SamplesPerPixel == 1 && P.BitsPerSample == 1 && P.Compression >= 1 && P.Compression <= 4 &&
        P.Photometric == 2)
        P.Photometric = 0;
    // The colour map: exactly three planes of 2^bps words, or none at all.
    if (const TTiffEntry* E = Ifd.Find(tagColorMap);
        E && E->Type == tiffShort && P.BitsPerSample >= 1 && P.BitsPerSample <= 16 &&
        int64_t(E->Count) == 3 * (int64_t(1) << P.BitsPerSample)) {
        const std::vector<uint8_t> Bytes = Ifd.GetBytes(tagColorMap);
        const size_t N = size_t(1) << P.BitsPerSample;
        if (Bytes.size() == 6 * N) {
            bool Small = true;
            for (size_t i = 0; i < 3 * N && Small; ++i)
                Small = Ifd.U16(Bytes.data() + 2 * i) < 256;
            const int Shift = Small ? 0 : 8;
            P.ColorMap.resize(N);
            for (size_t i = 0; i < N; ++i) {
                P.ColorMap[i].r = uint8_t(Ifd.U16(Bytes.data() + 2 * i) >> Shift);
                P.ColorMap[i].g = uint8_t(Ifd.U16(Bytes.data() + 2 * (N + i)) >> Shift);
                P.ColorMap[i].b = uint8_t(Ifd.U16(Bytes.data() + 2 * (2 * N + i)) >> Shift);
            }
        }
    }
    // The transfer function: three curves of exactly 2^bps words each, or
    // none at all. It describes the intended reproduction; the pixels are
    // delivered as stored.
    if (const TTiffEntry* E = Ifd.Find(tagTransferFunction);
        E && E->Type == tiffShort && P.BitsPerSample >= 1 && P.BitsPerSample <= 16 &&
        int64_t(E->Count) == 3 * (int64_t(1) << P.BitsPerSample)) {
        const std::vector<uint8_t> Bytes = Ifd.GetBytes(tagTransferFunction);
        const size_t N = size_t(1) << P.BitsPerSample;
        if (Bytes.size() == 6 * N) {
            P.TransferFunction.resize(3 * N);
            for (size_t i = 0; i < N; ++i)
                for (size_t c = 0; c < 3; ++c)
                    P.TransferFunction[3 * i + c] = Ifd.U16(Bytes.data() + 2 * (c * N + i));
        }
    }
    return true;
}

void FillParams(const TTiffIfd& Ifd, const TTIFFVars& P, TIOParamsVals& Params, int32_t PageCount)
{
    Params.BitsPerSample = P.BitsPerSample;
    Params.SamplesPerPixel = P.SamplesPerPixel;
    Params.Width = P.ImageWidth;
    Params.Height = P.ImageLength;
    Params.OriginalWidth = P.ImageWidth;
    Params.OriginalHeight = P.ImageLength;
    Params.TiffByteOrder = P.LittleEndian;
    Params.SetImageCount(PageCount);
    Params.SetTiffOrientation(P.Orientation);
    Params.TiffCompression = CompressionCode(P.Compression, P.T4Options);
    if (P.Photometric >= 0 && P.Photometric <= 6)
        Params.TiffPhotometric = uint8_t(P.Photometric);
    else if (P.Photometric == 8)
        Params.TiffPhotometric = 7;
    Params.TiffPlanarConfig = P.PlanarConfiguration;
    Params.TiffDocumentName = Ifd.GetString(tagDocumentName);
    Params.TiffImageDescription = Ifd.GetString(tagImageDescription);
    Params.TiffPageName = Ifd.GetString(tagPageName);
    Params.TiffPageNumber = int32_t(Ifd.GetIntegerAt(tagPageNumber, 0, 0));
    Params.TiffPageCount = int32_t(Ifd.GetIntegerAt(tagPageNumber, 1, 0));
    Params.TiffFillOrder = P.FillOrder;
    Params.ExifImageDescription = Params.TiffImageDescription;
    Params.ExifMake = Ifd.GetString(tagMake);
    Params.ExifModel = Ifd.GetString(tagModel);
    Params.ExifDateTime = Ifd.GetString(tagDateTime);
    Params.ExifCopyright = Ifd.GetString(tagCopyright);
    Params.ExifSoftware = P.Software;
    Params.ExifArtist = Ifd.GetString(tagArtist);
    Params.ExifRating = int32_t(Ifd.GetInteger(tagRating, -1));
    for (int32_t i = 0; i < 2; ++i)
        Params.SetExifWhitePoint(i, Ifd.GetRationalAt(318, uint32_t(i), -1.0));
    for (int32_t i = 0; i < 6; ++i) {
        Params.SetExifPrimaryChromaticities(i, Ifd.GetRationalAt(319, uint32_t(i), -1.0));
        Params.SetExifReferenceBlackWhite(i, Ifd.GetRationalAt(532, uint32_t(i), -1.0));
    }
    for (int32_t i = 0; i < 3; ++i)
        Params.SetExifYCbCrCoefficients(i, Ifd.GetRationalAt(529, uint32_t(i), -1.0));
    Params.ExifYCbCrPositioning = int32_t(Ifd.GetInteger(531, -1));
    Params.ExifXPTitle = WideString(Ifd, 40091);
    Params.ExifXPComment = WideString(Ifd, 40092);
    Params.ExifXPAuthor = WideString(Ifd, 40093);
    Params.ExifXPKeywords = WideString(Ifd, 40094);
    Params.ExifXPSubject = WideString(Ifd, 40095);
    TiffReadExifIfds(Ifd, Params);

    // Metadata blocks.
    if (const TTiffEntry* E = Ifd.Find(tagIptc)) {
        (void)E;
        const std::vector<uint8_t> Block = Ifd.GetBytes(tagIptc);
        Params.IptcInfo.Clear();
        if (!Block.empty() && Block.size() < size_t(INT32_MAX))
            Params.IptcInfo.LoadFromBuffer(Block.data(), int32_t(Block.size()));
    } else {
        Params.IptcInfo.Clear();
    }
    Params.XmpInfo.clear();
    if (const TTiffEntry* E = Ifd.Find(tagXmp); E && (E->Type == tiffByte || E->Type == tiffUndefined)) {
        const std::vector<uint8_t> Block = Ifd.GetBytes(tagXmp);
        Params.XmpInfo.assign(Block.begin(), Block.end());
    }
    // The page's annotations and colour profile replace those of a page
    // read before with the same parameters.
    if (Params.ImagingAnnot)
        Params.ImagingAnnot->Clear();
    if (Ifd.Find(tagImagingAnnotations)) {
        const std::vector<uint8_t> Block = Ifd.GetBytes(tagImagingAnnotations);
        if (!Block.empty() && Block.size() < size_t(INT32_MAX))
            Params.ImagingAnnotations()->LoadFromBuffer(Block.data(), int32_t(Block.size()));
    }
    if (Params.InputIccProfile)
        Params.InputIccProfile->Clear();
    if (Ifd.Find(tagIccProfile)) {
        const std::vector<uint8_t> Block = Ifd.GetBytes(tagIccProfile);
        if (!Block.empty() && Block.size() < size_t(INT32_MAX))
            Params.GetInputIccProfile()->LoadFromBuffer(Block.data(), int32_t(Block.size()));
    }
    Params.FreeColorMap();
    if (!P.ColorMap.empty()) {
        if (TRGB* Map = Params.AllocColorMap(int32_t(P.ColorMap.size())))
            std::memcpy(Map, P.ColorMap.data(), P.ColorMap.size() * sizeof(TRGB));
    }
    const int32_t Unit = int32_t(Ifd.GetInteger(tagResolutionUnit, 2));
    const double Factor = Unit == 3 ? 2.54 : 1.0;
    const double XRes = Resolution(Ifd, tagXResolution, DefaultDpiX) * Factor;
    const double YRes = Resolution(Ifd, tagYResolution, DefaultDpiY) * Factor;
    const int32_t DpiX = int32_t(std::nearbyint(XRes)), DpiY = int32_t(std::nearbyint(YRes));
    Params.SetDpiX(DpiX == 0 ? DefaultDpiX : DpiX);
    Params.SetDpiY(DpiY == 0 ? DefaultDpiY : DpiY);
    Params.SetExifXResolution(XRes);
    Params.SetExifYResolution(YRes);
    Params.SetDpiX(DpiX == 0 ? DefaultDpiX : DpiX);
    Params.SetDpiY(DpiY == 0 ? DefaultDpiY : DpiY);
    Params.ExifResolutionUnit = Unit;
    const double XPos = Ifd.GetRational(tagXPosition, 0.0) * Factor;
    const double YPos = Ifd.GetRational(tagYPosition, 0.0) * Factor;
    Params.TiffXPos = std::isfinite(XPos) && std::fabs(XPos) < 2.0e9 ? int32_t(XPos) : 0;
    Params.TiffYPos = std::isfinite(YPos) && std::fabs(YPos) < 2.0e9 ? int32_t(YPos) : 0;
}

TIEPixelFormat ChoosePixelFormat(const TTIFFVars& P, bool Native)
{
    const int32_t Bps = P.BitsPerSample, Spp = P.SamplesPerPixel, Ph = P.Photometric;
    if (Bps == 1 && Spp == 1 && Ph != 3)
        return ie1g;
    if (Native) {
        if (Bps == 8 && Spp == 1 && Ph == 3)
            return ie8p;
        if (Bps == 8 && Spp == 1 && (Ph == 0 || Ph == 1))
            return ie8g;
        if (Bps == 16 && Spp == 1 && (Ph == 0 || Ph == 1))
            return ie16g;
        if ((Bps == 8 && Spp > 3 && Ph == 5) || (Bps == 16 && Spp == 4 && Ph == 5))
            return ieCMYK;
        if (Bps == 16 && Spp == 3 && Ph == 2)
            return ieRGB48;
    }
    return ie24RGB;
}

// Whether the file can hold the page it announces: the bytes of its pixels
// against what the stream holds times the most a compression can expand,
// so that a few bytes cannot ask for gigabytes of bitmap. Uncompressed
// data may be cut short (the rows that are there are read).
bool PlausibleSize(const TTIFFVars& P, int64_t StreamSize)
{
    // In floating point: the four factors from the file can pass 2^63.
    const double Bytes = double(P.ImageWidth) * double(P.ImageLength) * double(std::max(P.SamplesPerPixel, 1)) *
                             double(std::max(P.BitsPerSample, 1)) / 8.0 + 1.0;
    const double Have = double(std::max<int64_t>(StreamSize, 0) + (int64_t(1) << 20));
    // What compressed data can hold: the stream and a little slack, never
    // a megabyte for a file of a few bytes.
    const double Small = double(std::max<int64_t>(StreamSize, 0) + (int64_t(1) << 14));
    switch (P.Compression) {
    case 2: case 3: case 4:
        // A fax row costs at least one bit whatever its width, so the rows
        // are held to the bits there are, without slack: a page of rows
        // that no data back would still cost every later pass over it (a
        // thumbnail of a 40000-row page made of a 500-byte file). No fax
        // machine scans wider than this; a blank row coded in one bit is
        // the most a fax coder packs into it.
        return P.ImageWidth <= (1 << 17) && double(P.ImageLength) <= double(std::max<int64_t>(StreamSize, 0)) * 8 &&
               Bytes / 16384 <= Small;
    case 1:
        return Bytes / 16 <= Have;
    case 32773:
        return Bytes / 64 <= Have;
    case 8: case 32946:
        // Deflate reaches 1032 : 1 at best.
        return Bytes / 1100 <= Small;
    default:
        // LZW reaches about 2700 : 1 at best, JPEG less. No slack beyond
        // a little: a few bytes must not ask for gigabytes.
        return Bytes / 4096 <= Small;
    }
}

bool PageHasAlpha(const TTIFFVars& P)
{
    const int32_t Spp = P.SamplesPerPixel;
    const bool Extra = !P.ExtraSamples.empty();
    // Grey pages of two samples carry alpha in the second at either depth,
    // associated or not.
    return (Spp == 4 && P.ExtraSample == 2) || (Spp >= 4 && Extra) ||
           (Spp == 2 && (P.BitsPerSample == 8 || P.BitsPerSample == 16)) ||
           (Spp >= 2 && Extra && (P.ExtraSample == 1 || P.ExtraSample == 2)) || (Spp == 4 && P.Photometric == 2);
}

// A page that failed before a single row of it could be decoded is no
// picture: the bitmap is left empty rather than holding a blank page of
// the announced size. One decoded in part keeps its rows.
void ForgetUndecodedPage(const TTIFFVars& P, TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    if (IEProgressAborting(Progress) && P.RowsDecoded == 0)
        Bitmap->FreeImage(true);
}

void ReadPixels(const TTiffIfd& Ifd, TTIFFVars& P, TIEBitmap* Bitmap, TIEProgressRecord& Progress,
                std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha, bool ExifThumbnail)
{
    TIOParamsVals& Params = *P.Params;
    if (!PlausibleSize(P, Ifd.StreamSize - Ifd.Base)) {
        IEProgressAbort(Progress);
        return;
    }
    // The alpha goes into the bitmap's alpha channel as the rows come, held
    // where the pixels are.
    AlphaMask.reset();
    P.IgnoreAlpha = IgnoreAlpha || !PageHasAlpha(P);
    P.Alpha = nullptr;
    if (ExifThumbnail && (P.ImageWidth > MaxThumbnailSide || P.ImageLength > MaxThumbnailSide)) {
        IEProgressAbort(Progress);
        return;
    }
    if (P.Compression == 6 || (P.JPEGInterchangeFormat != 0 && P.Compression != 5 && P.JPEGProc < 2)) {
        TiffReadOldJpeg(Ifd, P, Bitmap, Progress);
        ForgetUndecodedPage(P, Bitmap, Progress);
        // Such data carry no alpha: the page's alpha is opaque.
        if (!P.IgnoreAlpha && !Bitmap->IsEmpty())
            TIEAlphaRows(Bitmap).Make();
        return;
    }
    if (P.ImageWidth == 0 || P.ImageLength == 0) {
        IEProgressAbort(Progress);
        return;
    }
    const TIEPixelFormat Format = ChoosePixelFormat(P, Params.NativePixelFormat);
    if (!IEAllocateChecked(Bitmap, P.ImageWidth, P.ImageLength, Format, Progress))
        return;
    if (Format == ie8p)
        for (size_t i = 0; i < P.ColorMap.size() && i < 256; ++i)
            Bitmap->SetPaletteEntry(int32_t(i), uint32_t(P.ColorMap[i].b) | uint32_t(P.ColorMap[i].g) << 8 |
                                                    uint32_t(P.ColorMap[i].r) << 16);
    if (ExifThumbnail)
        Bitmap->Fill(0);
    const uint8_t Access = Bitmap->AccessMode;
    // Strips write whole rows, which need not be read first; a tile writes
    // part of each row, and a row kept in a temporary file must come back
    // with the other tiles' parts in it.
    const bool Tiled = P.TileWidth > 0 || P.TileLength > 0;
    std::optional<TIEAlphaRows> Alpha;
    if (!P.IgnoreAlpha) {
        Alpha.emplace(Bitmap, !Tiled);
        if (!Alpha->Make()) {
            IEProgressAbort(Progress);
            return;
        }
        P.Alpha = &*Alpha;
    }
    Bitmap->AccessMode = Tiled ? uint8_t(ieaRead | ieaWrite) : ieaWrite;
    if (Tiled) {
        TiffReadTiles(Ifd, P, Bitmap, Progress);
    } else if (P.StripOffsets.empty()) {
        IEProgressAbort(Progress);
    } else {
        TiffReadStrips(Ifd, P, Bitmap, Progress);
    }
    Bitmap->AccessMode = Access;
    P.Alpha = nullptr;
    if (Alpha)
        Alpha->Finish();
    Alpha.reset();
    ForgetUndecodedPage(P, Bitmap, Progress);
    if (Params.TiffApplyExifOrientation && !Bitmap->IsEmpty()) {
        // The alpha channel is turned with the picture.
        ApplyExifOrientation(Bitmap, uint32_t(P.Orientation));
        Params.SetTiffOrientation(1);
        Params.SetExifOrientation(1);
    }
}

}  // namespace

void TiffDecodeStream(TIEBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* Params,
                      TIEProgressRecord& Progress, bool ParamsOnly, std::unique_ptr<TIEMask>& AlphaMask,
                      bool PositionIsBase, bool IgnoreAlpha, bool ExifThumbnail)
{
    PageCount = 0;
    TTiffIfd Ifd;
    Ifd.Stream = Stream;
    Ifd.Base = PositionIsBase ? Stream->GetPosition() : 0;
    int64_t First = 0;
    if (!TiffReadHeader(Ifd, First)) {
        IEProgressAbort(Progress);
        return;
    }
    bool Found = false;
    PageCount = TiffReadIfdChain(Ifd, First, Params ? Params->TiffImageIndex : -1, Found);
    if (!Found || !Params) {
        IEProgressAbort(Progress);
        return;
    }
    if (Params->TiffSubIndex >= 0) {
        const int64_t Sub = Ifd.GetIntegerAt(tagSubIfds, uint32_t(Params->TiffSubIndex), 0);
        if (Sub != 0 && !TiffReadIfdAt(Ifd, Sub)) {
            IEProgressAbort(Progress);
            return;
        }
    }
    Params->HasExifData = false;
    TTIFFVars P;
    P.Params = Params;
    if (!ReadPage(Ifd, P, Params->TiffTileIndex != -1)) {
        IEProgressAbort(Progress);
        return;
    }
    FillParams(Ifd, P, *Params, PageCount);
    if (P.Compression == 5) {
        P.LzwDecompress = Params->TiffLzwDecompress ? Params->TiffLzwDecompress : DefTiffLzwDecompress;
        if (!P.LzwDecompress) {
            IEProgressAbort(Progress);
            return;
        }
    }
    if (ParamsOnly || !Bitmap)
        return;
    // Rows converted through the page's profile leave a transform behind;
    // releasing it (on every way out) marks the profile as applied, so that
    // it is not applied to these pixels again.
    struct TReleaseTransform {
        TIOParamsVals* Params;
        ~TReleaseTransform()
        {
            if (Params->InputIccProfile && Params->InputIccProfile->HasTransform())
                Params->InputIccProfile->FreeTransform();
        }
    } Release{Params};
    ReadPixels(Ifd, P, Bitmap, Progress, AlphaMask, IgnoreAlpha, ExifThumbnail);
    // What could be read of a page whose directory was cut short stays,
    // but the page is not whole.
    if (Ifd.Cut)
        IEProgressAbort(Progress);
}

int32_t TiffPageCount(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    TTiffIfd Ifd;
    Ifd.Stream = Stream;
    Ifd.Base = Position;
    int64_t First = 0;
    int32_t Count = 0;
    if (TiffReadHeader(Ifd, First)) {
        bool Found = false;
        Count = TiffReadIfdChain(Ifd, First, -1, Found);
    }
    Stream->SetPosition(Position);
    return Count;
}

bool TiffIsFormat(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    bool Result = false;
    {
        TIEBufferedReadStream Buffered(Stream, 1024, false);
        TTiffIfd Ifd;
        Ifd.Stream = &Buffered;
        Ifd.Base = Position;
        uint8_t Header[9];
        Ifd.StreamSize = Buffered.GetSize();
        if (Ifd.StreamSize - Position > 8 && IESeekChecked(&Buffered, Position) &&
            IEReadChecked(&Buffered, Header, 9)) {
            int64_t First = 0;
            const bool Mm = Header[0] == 'M' && Header[1] == 'M';
            if (TiffReadHeader(Ifd, First) && First < Ifd.StreamSize && !(Mm && Header[8] == 0xBA)) {
                bool Found = false;
                TiffReadIfdChain(Ifd, First, 0, Found);
                Result = Found && Ifd.Find(tagImageWidth) && Ifd.Find(tagImageLength);
            }
        }
    }
    Stream->SetPosition(Position);
    return Result;
}

bool TiffIsCameraRaw(TStream* Stream)
{
    const int64_t Position = Stream->GetPosition();
    bool Result = false;
    TTiffIfd Ifd;
    Ifd.Stream = Stream;
    Ifd.Base = Position;
    int64_t First = 0;
    bool Found = false;
    if (TiffReadHeader(Ifd, First)) {
        TiffReadIfdChain(Ifd, First, 0, Found);
        if (Found) {
            const TTiffEntry* Dng = Ifd.Find(tagDngVersion);
            const TTiffEntry* Ph = Ifd.Find(tagPhotometric);
            const int64_t PhValue = Ifd.GetInteger(tagPhotometric, 0);
            Result = (Dng && Dng->Type == tiffByte && Dng->Count == 4) ||
                     (Ph && Ph->Type == tiffShort && Ph->Count == 1 &&
                      (PhValue == tagPhotometricCfa || PhValue == tagPhotometricLinearRaw)) ||
                     (Ifd.Find(tagSubIfds) && Ifd.Find(tagStandardId) && Ifd.GetInteger(tagImageWidth, 0) < 200 &&
                      Ifd.GetInteger(tagImageLength, 0) < 200);
        }
    }
    Stream->SetPosition(Position);
    return Result;
}
