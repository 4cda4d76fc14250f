#include "io/batch/picture_cost.h"

#include <algorithm>

#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"

namespace {

// The buffers of a library that decodes the whole picture its own way, in
// bits a pixel beyond our bitmap; Source is the file's bits a pixel.
int64_t DecoderBits(int32_t FileType, int64_t Source, int32_t Samples)
{
    switch (FileType) {
    case ioRAW:
        // LibRaw: the raw plane (16 bits), the four-channel plane (64) and
        // its processed output (48).
        return 16 + 64 + 48;
    case ioJP2:
    case ioJ2K:
        // OpenJPEG: every sample as a 32-bit integer.
        return int64_t(32) * Samples;
    case ioHDP:
        // libjxr decodes into a map shared with its child, and the bitmap
        // takes that format before any conversion.
        return 2 * std::max<int64_t>(Source, 24);
    case ioWMF:
    case ioEMF:
    case ioGIF:
    case ioAVI:
        // A 32-bit surface: the metafile's drawing, the animation's canvas,
        // the video frame as the decoder gives it.
        return 32;
    case ioPSD:
    case ioLYR:
    case ioIEV:
        // Layers, each a bitmap of its own, then flattened: two more.
        return 2 * 32;
    case ioPNG:
        // An interlaced picture is gathered whole at its own depth.
        return std::max<int64_t>(Source, 8);
    default:
        return 0;
    }
}

// A * B, or INT64_MAX when it does not fit.
int64_t SaturatedProduct(int64_t A, int64_t B)
{
    int64_t Product = 0;
    return __builtin_mul_overflow(A, B, &Product) ? INT64_MAX : Product;
}

int64_t SaturatedSum(int64_t A, int64_t B)
{
    int64_t Sum = 0;
    return __builtin_add_overflow(A, B, &Sum) ? INT64_MAX : Sum;
}

// Decoder tables, row buffers and the page's coding state.
constexpr int64_t FixedBytes = int64_t(1) << 20;

}  // namespace

int64_t PictureLoadBytes(const TPictureShape& Shape)
{
    if (Shape.Width <= 0 || Shape.Height <= 0)
        return UnknownPictureBytes;
    const int32_t Samples = std::clamp(Shape.SamplesPerPixel, 1, 16);
    const int64_t Source = int64_t(std::clamp(Shape.BitsPerSample, 1, 64)) * Samples;
    const bool Bilevel = Source == 1;
    // The bitmap as read: bilevel stays 1 bit; otherwise 24-bit RGB, or the
    // file's own depth in whole bytes; a second or fourth sample may be an
    // alpha channel, kept beside the colour as 8 bits.
    int64_t Bits = Bilevel ? 1 : Shape.Native ? std::max<int64_t>((Source + 7) / 8 * 8, 8) : 24;
    const bool Alpha = Samples == 2 || Samples == 4;
    if (Alpha)
        Bits += 8;
    // The page takes 1-bit and 24-bit RGB rows: other formats are copied;
    // a bilevel page gathers its packed rows in one buffer.
    Bits += Bilevel ? 1 : (Shape.Native && Source != 24) || Alpha ? 24 : 0;
    // A decode at a depth beyond 24 bits (CMYK, 48 and 64 bits) is held
    // whole before it is converted.
    if (Source > 24)
        Bits += Source;
    Bits += DecoderBits(Shape.FileType, Source, Samples);
    const int64_t Pixels = SaturatedProduct(Shape.Width, Shape.Height);
    const int64_t Total = SaturatedProduct(Pixels, Bits);
    return SaturatedSum(Total == INT64_MAX ? INT64_MAX : (Total + 7) / 8, FixedBytes);
}

int64_t PictureLoadBytes(const TIOParamsVals& Params)
{
    TPictureShape Shape;
    Shape.FileType = Params.FileType;
    Shape.Width = Params.Width;
    Shape.Height = Params.Height;
    Shape.BitsPerSample = Params.BitsPerSample;
    Shape.SamplesPerPixel = Params.SamplesPerPixel;
    Shape.Native = Params.NativePixelFormat;
    return PictureLoadBytes(Shape);
}

int64_t EstimatePictureLoad(TVevuzIzIO& IO, const std::string& FileName)
{
    try {
        // By content, as the picture is read: a file's name need not tell
        // its format.
        const int32_t Type = DetectFileFormat(FileName, false);
        if (Type != ioUnknown)
            IO.ParamsFromFileFormat(FileName, Type);
        else
            IO.ParamsFromFile(FileName);
        // A read that failed leaves the type unknown and whatever size the
        // parameters held before.
        if (IO.Params->FileType == ioUnknown)
            return UnknownPictureBytes;
        return PictureLoadBytes(*IO.Params);
    } catch (...) {
        // The load itself tells what is wrong with the file.
        return UnknownPictureBytes;
    }
}
