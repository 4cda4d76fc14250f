// Decoding a PNG into a TIEBitmap: the library's transformations chosen so
// that every colour type and depth lands in one of the bitmap's formats,
// rows taken one at a time (passes of an interlaced picture build on the
// rows of the passes before), and the header facts handed to the
// parameters. Bad data end in the abort flag, never in an exception; the
// program's own failures (memory run out, a temporary store that fails) go
// on to the caller.

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "codecs/png/png_library.h"
#include "codecs/png/png_limits.h"
#include "codecs/png/pngfilt.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/program_failure.h"
#include "core/util/untrusted_input.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"
#include "platform/system/streams.h"
#include "core/defaults/view_defaults.h"

namespace {

// Where a row the library delivers goes.
enum class RowPath {
    Direct,    // straight into the bitmap row
    Rgba,      // blue, green, red, alpha: colour to the row, alpha to the alpha channel
    Palette1,  // 1-bit palette indices, spread to the entries' colours
};

// Samples per pixel of a colour type, as the file stores them.
int32_t SamplesOf(int ColorType)
{
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;  // grey, palette
    }
}

// A sample of Depth bits on the 8-bit scale, rounded.
uint8_t ScaleTo8(uint32_t Value, int Depth)
{
    const uint32_t Max = (1u << Depth) - 1u;
    if (Value >= Max)
        return 255;
    return uint8_t((Value * 255u + Max / 2u) / Max);
}

class PngReader {
public:
    PngReader(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress)
        : FStream(Stream), FBitmap(Bitmap), FParams(Params), FProgress(Progress),
          FAbort(Progress.Aborting ? Progress.Aborting : &FLocalAbort)
    {
        PngInitRecord(FRecord, Stream, FAbort, &FProgramFailure);
    }
    ~PngReader() { Release(); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    void Run(bool ParamsOnly);

private:
    bool Aborted() const { return *FAbort; }
    void Abort() { *FAbort = true; }

    // A guarded library call; a failed allocation of the library's raises
    // std::bad_alloc here, back in ordinary C++, and a failure of the
    // program's own that the stream raised inside it is raised again.
    template <class TBody>
    bool Guarded(TBody&& Body);

    bool Create();
    bool ReadHeader();
    void TakeFacts();
    bool DataCanHoldPicture() const;
    bool ChooseTransformations();
    bool ChooseRowPath();
    bool AllocateBitmap();
    void ReadRows();
    bool ReadOneRow(int32_t Y, int Pass);
    // The library's row for a pass to build on, made from what the bitmap
    // holds of row Y so far; and the library's row into the bitmap.
    void Gather(const uint8_t* Row, const uint8_t* AlphaRow);
    void Spread(uint8_t* Row, uint8_t* AlphaRow) const;
    void Finish();
    void Release();

    TStream* FStream;
    TIEBitmap* FBitmap;
    TIOParamsVals& FParams;
    TIEProgressRecord& FProgress;
    bool FLocalAbort = false;
    bool* FAbort;

    TPngLibraryRecord FRecord;
    std::exception_ptr FProgramFailure;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;

    png_uint_32 FWidth = 0;
    png_uint_32 FHeight = 0;
    int FDepth = 0;
    int FColorType = 0;
    int FInterlace = 0;
    bool FNative = false;
    int FPasses = 1;
    size_t FRowBytes = 0;

    RowPath FPath = RowPath::Direct;
    TIEPixelFormat FFormat = ie24RGB;
    // The library's row when it does not go straight into the bitmap.
    std::vector<uint8_t> FBuffer;
    TRGB FPalette1[2] = {};
    TIEBitmap* FAlpha = nullptr;
    int64_t FRowsRead = 0;
};

void PngReader::Run(bool ParamsOnly)
{
    if (!Create() || !ReadHeader())
        return;
    TakeFacts();
    if (ParamsOnly)
        return;
    if (!FBitmap || !DataCanHoldPicture()) {
        Abort();
        return;
    }
    if (!ChooseTransformations() || !ChooseRowPath() || !AllocateBitmap())
        return;
    ReadRows();
    // Nothing arrived: the bitmap says so too, rather than holding a blank
    // picture of the claimed size.
    if (Aborted() && FRowsRead == 0)
        FBitmap->FreeImage(true);
    FBuffer = std::vector<uint8_t>();
    Finish();
}

template <class TBody>
bool PngReader::Guarded(TBody&& Body)
{
    const bool Ok = PngGuarded(FRecord, static_cast<TBody&&>(Body));
    PngRaiseProgramFailure(FRecord);
    return Ok;
}

bool PngReader::Create()
{
    const bool Ok = Guarded([&] {
        FPng = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &FRecord, PngErrorHook, PngWarningHook, &FRecord,
                                        PngMallocHook, PngFreeHook);
        if (!FPng)
            return;
        FInfo = png_create_info_struct(FPng);
        if (!FInfo)
            return;
        png_set_read_fn(FPng, &FRecord, PngReadHook);
        PngSetReadLimits(FPng);
    });
    if (!Ok || !FPng || !FInfo) {
        Abort();
        return false;
    }
    return true;
}

bool PngReader::ReadHeader()
{
    const bool Ok = Guarded([&] {
        png_read_info(FPng, FInfo);
        png_get_IHDR(FPng, FInfo, &FWidth, &FHeight, &FDepth, &FColorType, &FInterlace, nullptr, nullptr);
    });
    if (!Ok || Aborted()) {
        Abort();
        return false;
    }
    return true;
}

// Size, depth, texts, background, resolution, palette and interlacing.
// Plain reads of what png_read_info stored: none of these calls can fail.
void PngReader::TakeFacts()
{
    FParams.PngTextKeys.clear();
    FParams.PngTextValues.clear();
    png_textp Texts = nullptr;
    int TextCount = 0;
    png_get_text(FPng, FInfo, &Texts, &TextCount);
    for (int i = 0; i < TextCount; ++i) {
        FParams.PngTextKeys.emplace_back(Texts[i].key ? Texts[i].key : "");
        FParams.PngTextValues.emplace_back(Texts[i].text ? Texts[i].text : "");
    }

    png_color_16p Background = nullptr;
    if (png_get_bKGD(FPng, FInfo, &Background) && Background) {
        // A palette picture's background is the entry's colour (8 bits);
        // the other types store samples at the picture's depth.
        if (FColorType == PNG_COLOR_TYPE_PALETTE)
            FParams.PngBackground = TRGB{uint8_t(Background->blue), uint8_t(Background->green),
                                         uint8_t(Background->red)};
        else
            FParams.PngBackground = TRGB{ScaleTo8(Background->blue, FDepth), ScaleTo8(Background->green, FDepth),
                                         ScaleTo8(Background->red, FDepth)};
    }

    FParams.SetImageCount(1);
    FParams.Width = int32_t(FWidth);
    FParams.OriginalWidth = int32_t(FWidth);
    FParams.Height = int32_t(FHeight);
    FParams.OriginalHeight = int32_t(FHeight);
    FParams.BitsPerSample = FDepth;
    FParams.SamplesPerPixel = SamplesOf(FColorType);

    png_uint_32 ResX = 0, ResY = 0;
    int Unit = 0;
    if (!png_get_pHYs(FPng, FInfo, &ResX, &ResY, &Unit) || Unit != PNG_RESOLUTION_METER)
        ResX = ResY = 0;
    const int32_t DpiX = Round(ResX / 100.0 * 2.54);
    const int32_t DpiY = Round(ResY / 100.0 * 2.54);
    FParams.SetDpiX(DpiX != 0 ? DpiX : DefaultDpiX);
    FParams.SetDpiY(DpiY != 0 ? DpiY : DefaultDpiY);

    FParams.FreeColorMap();
    png_colorp Palette = nullptr;
    int PaletteCount = 0;
    if (FColorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(FPng, FInfo, &Palette, &PaletteCount) && Palette &&
        PaletteCount > 0) {
        TRGB* Map = FParams.AllocColorMap(PaletteCount);
        FParams.ColorMapCount = PaletteCount;
        for (int i = 0; i < PaletteCount; ++i)
            Map[i] = TRGB{Palette[i].blue, Palette[i].green, Palette[i].red};
    }

    FParams.PngInterlaced = FInterlace != PNG_INTERLACE_NONE;
}

// Deflate gives at most 1032 bytes for one byte of data (a 258-byte match
// in two bits). A picture that needs more filtered bytes than what is left
// of the stream could ever inflate to cannot be the picture the header
// claims; refusing it here keeps a small hostile file from having the
// library and the bitmap allocate gigabytes.
bool PngReader::DataCanHoldPicture() const
{
    const int64_t Remaining = IEStreamRemaining(FStream);
    if (Remaining == IEUnknownRemaining)
        return true;
    const int64_t BitsPerPixel = int64_t(FDepth) * SamplesOf(FColorType);
    const int64_t RowBytes = (int64_t(FWidth) * BitsPerPixel + 7) / 8;
    const int64_t Needed = int64_t(FHeight) * (RowBytes + 1);
    return Needed / PngMaxInflateRatio <= Remaining + PngInflateSlackBytes;
}

bool PngReader::ChooseTransformations()
{
    FNative = FParams.NativePixelFormat && (FDepth == 8 || FDepth == 16) &&
              (FColorType == PNG_COLOR_TYPE_GRAY || FColorType == PNG_COLOR_TYPE_PALETTE);
    const bool Ok = Guarded([&] {
        if (FNative) {
            if (FDepth == 16)
                png_set_swap(FPng);  // ie16g words are little-endian
        } else {
            if ((FColorType == PNG_COLOR_TYPE_PALETTE && FDepth >= 2) ||
                (FColorType == PNG_COLOR_TYPE_GRAY && (FDepth == 2 || FDepth == 4)))
                png_set_expand(FPng);
            if (FDepth == 16)
                png_set_strip_16(FPng);
            if (FDepth > 1 && FDepth < 8)
                png_set_packing(FPng);
            if ((FColorType == PNG_COLOR_TYPE_GRAY || FColorType == PNG_COLOR_TYPE_GRAY_ALPHA) && FDepth > 1)
                png_set_gray_to_rgb(FPng);
            if (FDepth > 1) {
                png_set_bgr(FPng);
                png_set_tRNS_to_alpha(FPng);
            }
        }
        FPasses = png_set_interlace_handling(FPng);
        png_read_update_info(FPng, FInfo);
        FRowBytes = png_get_rowbytes(FPng, FInfo);
    });
    if (!Ok || Aborted()) {
        Abort();
        return false;
    }
    return true;
}

// The bitmap format and the way rows reach it; the row length the library
// reports must be the one that format expects.
bool PngReader::ChooseRowPath()
{
    const int Channels = png_get_channels(FPng, FInfo);
    const size_t Width = FWidth;
    size_t Expected = 0;
    if (FDepth == 1 && FColorType != PNG_COLOR_TYPE_PALETTE) {
        FFormat = ie1g;
        FPath = RowPath::Direct;
        Expected = (Width + 7) / 8;
    } else if (FDepth == 1) {
        FFormat = ie24RGB;
        FPath = RowPath::Palette1;
        Expected = (Width + 7) / 8;
    } else if (FNative) {
        FPath = RowPath::Direct;
        if (FColorType == PNG_COLOR_TYPE_PALETTE)
            FFormat = ie8p;
        else
            FFormat = FDepth == 16 ? ie16g : ie8g;
        Expected = Width * (FDepth == 16 ? 2 : 1);
    } else {
        FFormat = ie24RGB;
        FPath = Channels == 4 ? RowPath::Rgba : RowPath::Direct;
        Expected = Width * size_t(Channels == 4 ? 4 : 3);
        if (Channels != 3 && Channels != 4)
            Expected = 0;
    }
    if (Expected == 0 || FRowBytes != Expected) {
        Abort();
        return false;
    }
    return true;
}

bool PngReader::AllocateBitmap()
{
    if (FPath != RowPath::Direct)
        FBuffer.assign(FRowBytes, 0);
    if (!IEAllocateChecked(FBitmap, FWidth, FHeight, FFormat, FProgress)) {
        FBuffer = std::vector<uint8_t>();
        return false;
    }
    if (FFormat == ie8p) {
        TRGB* Entries = FBitmap->GetPaletteBuffer();
        const int32_t Count = std::min(FParams.ColorMapCount, FBitmap->GetPaletteCount());
        for (int32_t i = 0; i < Count; ++i)
            Entries[i] = FParams.ColorMap[i];
        FBitmap->PaletteUsed = 1 << FDepth;
    }
    if (FPath == RowPath::Palette1)
        for (int32_t i = 0; i < 2; ++i)
            FPalette1[i] = i < FParams.ColorMapCount ? FParams.ColorMap[i] : TRGB{0, 0, 0};
    if (FPath == RowPath::Rgba) {
        FAlpha = FBitmap->GetAlphaChannel();
        if (!FAlpha) {
            Abort();
            return false;
        }
        FAlpha->Full = false;
    }
    return true;
}

void PngReader::ReadRows()
{
    const int32_t Height = int32_t(FHeight);
    IEProgressBegin(FProgress, int64_t(Height) * FPasses);
    int32_t LastPercent = -1;
    // A plain picture's rows are written whole; a pass of an interlaced one
    // builds on its row as the passes before left it, which a bitmap in a
    // temporary file must read back.
    const uint8_t Access = FPasses > 1 ? uint8_t(ieaRead | ieaWrite) : ieaWrite;
    TAccessModeScope BitmapAccess(FBitmap, Access);
    std::optional<TAccessModeScope> AlphaAccess;
    if (FAlpha)
        AlphaAccess.emplace(FAlpha, Access);
    try {
        for (int Pass = 0; Pass < FPasses && !Aborted(); ++Pass) {
            for (int32_t Y = 0; Y < Height; ++Y) {
                if (!ReadOneRow(Y, Pass)) {
                    Abort();
                    break;
                }
                ++FRowsRead;
                ++FProgress.Counter;
                const int32_t Percent = Trunc(FProgress.Counter * FProgress.PerUnit);
                if (Percent != LastPercent) {
                    LastPercent = Percent;
                    IEProgressReport(FProgress, Percent);
                }
                if (Aborted())
                    break;
            }
        }
        FBitmap->UnmapAllRows();
        if (FAlpha)
            FAlpha->UnmapAllRows();
    } catch (...) {
        // A progress handler that raises ends the read; a failure of the
        // program's own goes on.
        Abort();
        if (IsProgramFailure(std::current_exception()))
            throw;
    }
}

// One row of the current pass from the library into the bitmap; false
// when the library raised. A row that the pass of an interlaced picture
// leaves alone is not touched.
bool PngReader::ReadOneRow(int32_t Y, int Pass)
{
    const bool Interlaced = FPasses > 1;
    if (Interlaced && !PNG_ROW_IN_INTERLACE_PASS(Y, Pass))
        return Guarded([&] { png_read_row(FPng, nullptr, nullptr); });
    uint8_t* Row = FBitmap->GetScanline(Y);
    uint8_t* AlphaRow = FPath == RowPath::Rgba ? FAlpha->GetScanline(Y) : nullptr;
    png_bytep Target = Row;
    if (FPath != RowPath::Direct) {
        Target = FBuffer.data();
        if (Interlaced)
            Gather(Row, AlphaRow);
    }
    if (!Guarded([&] { png_read_row(FPng, Target, nullptr); }))
        return false;
    if (FPath != RowPath::Direct)
        Spread(Row, AlphaRow);
    return true;
}

void PngReader::Gather(const uint8_t* Row, const uint8_t* AlphaRow)
{
    const int32_t Width = int32_t(FWidth);
    uint8_t* Target = FBuffer.data();
    if (FPath == RowPath::Rgba) {
        for (int32_t X = 0; X < Width; ++X, Row += 3, Target += 4) {
            Target[0] = Row[0];
            Target[1] = Row[1];
            Target[2] = Row[2];
            Target[3] = AlphaRow[X];
        }
    } else if (FPath == RowPath::Palette1) {
        // Each pixel's index from its colour; where the two entries are
        // alike either index gives the same colour.
        const TRGB* Colors = reinterpret_cast<const TRGB*>(Row);
        std::memset(Target, 0, FRowBytes);
        for (int32_t X = 0; X < Width; ++X)
            if (Colors[X] == FPalette1[1] && !(Colors[X] == FPalette1[0]))
                Target[X >> 3] |= uint8_t(0x80 >> (X & 7));
    }
}

void PngReader::Spread(uint8_t* Row, uint8_t* AlphaRow) const
{
    const int32_t Width = int32_t(FWidth);
    const uint8_t* Source = FBuffer.data();
    if (FPath == RowPath::Rgba) {
        for (int32_t X = 0; X < Width; ++X, Source += 4, Row += 3) {
            Row[0] = Source[0];
            Row[1] = Source[1];
            Row[2] = Source[2];
            AlphaRow[X] = Source[3];
        }
    } else if (FPath == RowPath::Palette1) {
        TRGB* Colors = reinterpret_cast<TRGB*>(Row);
        for (int32_t X = 0; X < Width; ++X)
            Colors[X] = FPalette1[(Source[X >> 3] >> (7 - (X & 7))) & 1];
    }
}

// Reads the chunks after the image data; a file cut before its end is
// reported through the flag, as any short read is.
void PngReader::Finish()
{
    if (Aborted())
        return;
    Guarded([&] { png_read_end(FPng, nullptr); });
}

void PngReader::Release()
{
    if (FPng) {
        PngGuarded(FRecord, [&] { png_destroy_read_struct(&FPng, FInfo ? &FInfo : nullptr, nullptr); });
        FPng = nullptr;
        FInfo = nullptr;
    }
}

}  // namespace

void PngDecodeStream(TStream* Stream, TIEBitmap* Bitmap, TIOParamsVals& Params, TIEProgressRecord& Progress,
                     bool ParamsOnly)
{
    try {
        PngReader Reader(Stream, Bitmap, Params, Progress);
        Reader.Run(ParamsOnly);
    } catch (...) {
        IEProgressAbort(Progress);
        if (IsProgramFailure(std::current_exception()))
            throw;
    }
}

bool PngIsFormat(TStream* Stream)
{
    if (!Stream)
        return false;
    static const uint8_t Signature[4] = {0x89, 0x50, 0x4E, 0x47};
    uint8_t Head[8] = {};
    try {
        const int64_t Start = Stream->GetPosition();
        const int64_t Got = Stream->Read(Head, sizeof Head);
        Stream->SetPosition(Start);
        return Got == int64_t(sizeof Head) && std::memcmp(Head, Signature, sizeof Signature) == 0;
    } catch (...) {
        RethrowProgramFailure();
        return false;
    }
}
