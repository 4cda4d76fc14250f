#include "io/batch/picture_cost.h"

#include <algorithm>

#include "core/bitmap/bounded_storage.h"
#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"

namespace {

// The buffers of a library that decodes the whole picture its own way, in
// bits a pixel, held in memory whatever the picture's size; Source is the
// file's bits a pixel.
int64_t LibraryBits(int32_t FileType, int32_t Samples)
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
    default:
        return 0;
    }
}

// Pictures of our own beyond the bitmap read, in bits a pixel: bitmaps, so
// held as bitmaps are (HeldBytes), or a decoder's gathering of its own.
int64_t WorkingBits(int32_t FileType, int64_t Source)
{
    switch (FileType) {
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

// Whether the working pictures of FileType are bitmaps that a read keeps in
// bounded memory (the rest are the decoders' own buffers, held whole).
bool WorkingHeldAsBitmaps(int32_t FileType)
{
    return FileType == ioPSD || FileType == ioLYR || FileType == ioIEV;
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

// Bytes of Width x Height pixels of Bits bits each.
int64_t PlaneBytes(int64_t Width, int64_t Height, int64_t Bits)
{
    const int64_t Total = SaturatedProduct(SaturatedProduct(Width, Height), Bits);
    return Total == INT64_MAX ? INT64_MAX : (Total + 7) / 8;
}

// What one bitmap of the read or the page holds in memory: the read and the
// coding keep a bitmap above IEBoundedMemoryBytes in a temporary file, with
// a row or two of it in memory at a time. A size no bitmap may take
// (IEMaxBitmapBytes) is costed whole: nothing tells how far its read goes
// before it is refused.
int64_t HeldBytes(int64_t Width, int64_t Height, int64_t Bits)
{
    const int64_t Bytes = PlaneBytes(Width, Height, Bits);
    if (Bytes <= IEBoundedMemoryBytes || Bytes > IEMaxBitmapBytes)
        return Bytes;
    return PlaneBytes(Width, 2, Bits);
}

// Decoder tables, row buffers and the page's coding state.
constexpr int64_t FixedBytes = int64_t(1) << 20;

}  // namespace

int64_t PictureLoadBytes(const TPictureShape& Shape)
{
    if (Shape.Width <= 0 || Shape.Height <= 0)
        return UnknownPictureBytes;
    const int64_t W = Shape.Width, H = Shape.Height;
    const int32_t Samples = std::clamp(Shape.SamplesPerPixel, 1, 16);
    const int64_t Source = int64_t(std::clamp(Shape.BitsPerSample, 1, 64)) * Samples;
    const bool Bilevel = Source == 1;
    // The bitmap as read: bilevel stays 1 bit; otherwise 24-bit RGB, or the
    // file's own depth in whole bytes; a second or fourth sample may be an
    // alpha channel, kept beside the colour as 8 bits.
    const int64_t ReadBits = Bilevel ? 1 : Shape.Native ? std::max<int64_t>((Source + 7) / 8 * 8, 8) : 24;
    const bool Alpha = Samples == 2 || Samples == 4;
    int64_t Total = SaturatedSum(FixedBytes, HeldBytes(W, H, ReadBits));
    if (Alpha)
        Total = SaturatedSum(Total, HeldBytes(W, H, 8));
    // The page takes 1-bit and 24-bit RGB rows: other formats are copied;
    // a bilevel page gathers its packed rows in one buffer.
    if (Bilevel)
        Total = SaturatedSum(Total, HeldBytes(W, H, 1));
    else if ((Shape.Native && Source != 24) || Alpha)
        Total = SaturatedSum(Total, HeldBytes(W, H, 24));
    // A decode at a depth beyond 24 bits (CMYK, 48 and 64 bits) is held
    // whole before it is converted.
    if (Source > 24)
        Total = SaturatedSum(Total, HeldBytes(W, H, Source));
    if (const int64_t Working = WorkingBits(Shape.FileType, Source))
        Total = SaturatedSum(Total, WorkingHeldAsBitmaps(Shape.FileType) ? HeldBytes(W, H, Working)
                                                                         : PlaneBytes(W, H, Working));
    if (const int64_t Library = LibraryBits(Shape.FileType, Samples))
        Total = SaturatedSum(Total, PlaneBytes(W, H, Library));
    return Total;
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
