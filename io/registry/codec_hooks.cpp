#include "io/registry/codec_hooks.h"

#include <memory>

#include "codecs/gif/giffilter.h"
#include "codecs/jpeg/jpegfilt.h"
#include "codecs/lzw/giflzw.h"
#include "codecs/lzw/tiflzw.h"
#include "codecs/png/pngfilt.h"
#include "codecs/png/pngfiltw.h"
#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/metadata/ieexif.h"
#include "core/mask/iemask.h"
#include "io/bmp/bmpfilt.h"
#include "io/params/ioparams.h"
#include "io/pdf/pdf_document.h"
#include "io/registry/lzw_slots.h"

// Built codecs are connected below; a format without a codec keeps nullptr
// everywhere and so stays listed but unreadable, unwritable and unrecognised.

namespace {

// ---- BMP
void BmpRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    BmpDecodeStream(Stream, Bitmap, 0, Params, Progress, ParamsOnly, false, AlphaMask, !Params.BmpAlphaChannel);
    if (AlphaMask && !ParamsOnly)
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void BmpWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    BmpEncodeStream(Stream, Bitmap, Params, Progress, Params.BmpAlphaChannel);
}

// ---- GIF: frame GifImageIndex as the reader delivers it (the I/O
// component's own members compose animations); transparency as the alpha
// channel.
void GifRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    int32_t FrameCount = 0;
    GifDecodeStream(Stream, Bitmap, FrameCount, Params, Progress, ParamsOnly, AlphaMask, false);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void GifWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    GifEncodeStream(Stream, Bitmap, Params, Progress);
}

int32_t GifFrameCount(const std::string& FileName)
{
    return GifRemoveFrame(FileName, -1, false);
}

// ---- JPEG: colour converted, metadata and the embedded profile read and
// applied, every row.
void JpegRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TIEProgressRecord& Progress)
{
    JpegDecodeStream(Stream, nullptr, Bitmap, Params, Progress, ParamsOnly, false, true, false, true, true, -1,
                     Params.NativePixelFormat);
}

void JpegWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    JpegEncodeStream(Stream, Bitmap, Params, Progress);
}

bool JpegSoiNear(TStream* Stream)
{
    return JpegFindSoi(Stream, true) >= 0;
}

// ---- PNG: the reader fills the alpha channel itself; the writer takes it
// as a mask.
void PngRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
             TIEProgressRecord& Progress)
{
    PngDecodeStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

void PngWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    if (Bitmap && Bitmap->HasAlphaChannel()) {
        AlphaMask = std::make_unique<TIEMask>();
        Bitmap->GetAlphaChannel()->CopyToMask(AlphaMask.get());
    }
    PngEncodeStream(Stream, Bitmap, Params, Progress, AlphaMask.get());
}

// ---- TIFF: page TiffImageIndex, its alpha as the alpha channel.
void TiffRead(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
              TIEProgressRecord& Progress)
{
    std::unique_ptr<TIEMask> AlphaMask;
    int32_t PageCount = 0;
    TiffDecodeStream(Bitmap, Stream, PageCount, &Params, Progress, ParamsOnly, AlphaMask, false, false, false);
    if (AlphaMask && !ParamsOnly && !Bitmap->IsEmpty())
        Bitmap->GetAlphaChannel()->CopyFromMask(AlphaMask.get());
}

void TiffWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    TiffEncodeStream(Stream, false, Bitmap, Params, Progress);
}

// ---- PDF: a one-page document. Its pages hold black-and-white or RGB
// pictures only, so any other format goes through an RGB copy.
void PdfWrite(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
{
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format == ie1g || Format == ie24RGB) {
        PdfSaveSingleImage(Stream, Bitmap, Params, Progress);
        return;
    }
    TIEBitmap Rgb;
    Rgb.Assign(Bitmap);
    if (!Rgb.SetPixelFormat(ie24RGB)) {
        IEProgressAbort(Progress);
        return;
    }
    PdfSaveSingleImage(Stream, &Rgb, Params, Progress);
}

}  // namespace

TIEReadFormatProc CodecReadProc(int32_t FileType)
{
    switch (FileType) {
    case ioBMP:
        return BmpRead;
    case ioTIFF:
        return TiffRead;
    case ioGIF:
        return GifRead;
    case ioJPEG:
        return JpegRead;
    case ioPNG:
        return PngRead;
    default:
        return nullptr;
    }
}

TIEWriteFormatProc CodecWriteProc(int32_t FileType)
{
    switch (FileType) {
    case ioBMP:
        return BmpWrite;
    case ioTIFF:
        return TiffWrite;
    case ioGIF:
        return GifWrite;
    case ioJPEG:
        return JpegWrite;
    case ioPNG:
        return PngWrite;
    case ioPDF:
        return PdfWrite;
    default:
        return nullptr;
    }
}

const TIECodecTests& CodecTests()
{
    static const TIECodecTests Tests = [] {
        TIECodecTests T;
        T.JpegSoiNear = JpegSoiNear;
        T.Png = PngIsFormat;
        T.Tiff = TiffIsFormat;
        T.TiffIsCameraRaw = TiffIsCameraRaw;
        return T;
    }();
    return Tests;
}

const TIECodecCounters& CodecCounters()
{
    static const TIECodecCounters Counters = [] {
        TIECodecCounters C;
        C.GifFrames = GifFrameCount;
        C.TiffPages = TiffPageCount;
        return C;
    }();
    return Counters;
}

bool HdPhotoCodecAvailable()
{
    // The HD Photo codec is not built into this library: the format is left
    // out of the registry, as on a system without the imaging component.
    return false;
}

void InstallLzwCoders()
{
    DefGifLzwDecompress = GifLzwDecode;
    DefGifLzwCompress = GifLzwEncode;
    DefTiffLzwDecompress = TiffLzwDecode;
    DefTiffLzwCompress = TiffLzwEncode;
}

namespace {

// The TIFF reader as the EXIF routines use it: offsets from the position
// where reading starts, alpha ignored, the mask dropped.
void ExifTiffRead(TIEBitmap* Bitmap, TStream* Stream, TIOParamsVals* Params, TIEProgressRecord& Progress,
                  bool ParamsOnly, bool ExifThumbnail)
{
    int32_t PageCount = 0;
    std::unique_ptr<TIEMask> AlphaMask;
    TiffDecodeStream(Bitmap, Stream, PageCount, Params, Progress, ParamsOnly || !Bitmap, AlphaMask, true, true,
                     ExifThumbnail);
}

}  // namespace

void InstallExifServices()
{
    IEExifTiffRead = ExifTiffRead;
    IEExifJpegWrite = JpegEncodeStream;
}

void UninstallExifServices()
{
    IEExifTiffRead = nullptr;
    IEExifJpegWrite = nullptr;
}
